// Shared test helpers: temporary folders, a deterministic random source, a scripted platform.
#pragma once
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "coffre/crypto.hpp"
#include "socle/plateforme.hpp"

namespace zelmo::tests {

namespace fs = std::filesystem;

class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::string modele = (fs::temp_directory_path() / "zelmo-test-XXXXXX").string();
    chemin_ = ::mkdtemp(modele.data());
  }
  ~DossierTemporaire() {
    std::error_code ec;
    fs::remove_all(chemin_, ec);
  }
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  const fs::path& chemin() const { return chemin_; }
  fs::path operator/(const fs::path& p) const { return chemin_ / p; }

 private:
  fs::path chemin_;
};

inline std::string lire_fichier(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void ecrire_fichier(const fs::path& chemin, std::string_view contenu) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
}

inline unsigned permissions(const fs::path& chemin) {
  struct stat etat {};
  ::stat(chemin.c_str(), &etat);
  return etat.st_mode & 07777;
}

inline std::vector<unsigned char> hexa(std::string_view texte) {
  std::vector<unsigned char> octets(texte.size() / 2);
  size_t n = 0;
  sodium_hex2bin(octets.data(), octets.size(), texte.data(), texte.size(), " :", &n, nullptr);
  octets.resize(n);
  return octets;
}

inline std::string en_hexa(std::span<const unsigned char> octets) {
  std::string t(octets.size() * 2 + 1, '\0');
  sodium_bin2hex(t.data(), t.size(), octets.data(), octets.size());
  t.pop_back();
  return t;
}

inline std::span<const unsigned char> octets(std::string_view t) {
  return {reinterpret_cast<const unsigned char*>(t.data()), t.size()};
}

// A reproducible stream of bytes (ChaCha20 keyed by a seed), or exactly the bytes queued first.
class AleatoireFixe final : public coffre::SourceAleatoire {
 public:
  explicit AleatoireFixe(std::uint64_t graine = 1) {
    graine_.fill(0);
    for (int i = 0; i < 8; ++i) graine_[i] = static_cast<unsigned char>(graine >> (8 * i));
  }
  std::vector<unsigned char> imposes;  // served first, in order
  int echecs_apres = -1;               // fail from the N-th draw on (never when negative)

  bool tirer(std::span<unsigned char> sortie) override {
    if (echecs_apres >= 0 && tirages_ >= echecs_apres) return false;
    ++tirages_;
    std::size_t i = 0;
    for (; i < sortie.size() && !imposes.empty(); ++i) {
      sortie[i] = imposes.front();
      imposes.erase(imposes.begin());
    }
    if (i < sortie.size()) {
      std::vector<unsigned char> flux(position_ + sortie.size() - i);
      randombytes_buf_deterministic(flux.data(), flux.size(), graine_.data());
      std::copy(flux.begin() + static_cast<long>(position_), flux.end(), sortie.begin() + static_cast<long>(i));
      position_ = flux.size();
    }
    return true;
  }

 private:
  std::array<unsigned char, randombytes_SEEDBYTES> graine_;
  std::size_t position_ = 0;
  int tirages_ = 0;
};

// A platform whose dialogs answer from a script and remember what they were asked.
class PlateformeFactice final : public Plateforme {
 public:
  std::optional<fs::path> reponse_enregistrement;
  std::optional<fs::path> reponse_ouverture;
  std::optional<std::string> erreur_ouverture_fichier;
  std::optional<fs::path> documents = fs::path("/home/enseignant/Documents");
  std::function<void()> pendant_dialogue;  // runs while a dialog is "open"

  std::vector<DemandeDialogue> enregistrements;
  std::vector<DemandeDialogue> ouvertures;
  std::vector<fs::path> fichiers_ouverts;

  std::optional<fs::path> dialogue_enregistrement(const DemandeDialogue& d) override {
    {
      std::lock_guard v(mutex_);
      enregistrements.push_back(d);
    }
    if (pendant_dialogue) pendant_dialogue();
    return reponse_enregistrement;
  }
  std::optional<fs::path> dialogue_ouverture(const DemandeDialogue& d) override {
    {
      std::lock_guard v(mutex_);
      ouvertures.push_back(d);
    }
    if (pendant_dialogue) pendant_dialogue();
    return reponse_ouverture;
  }
  std::optional<std::string> ouvrir_fichier(const fs::path& chemin) override {
    fichiers_ouverts.push_back(chemin);
    return erreur_ouverture_fichier;
  }
  std::optional<fs::path> dossier_documents() override { return documents; }

 private:
  std::mutex mutex_;
};

// Costs that keep each derivation to a few milliseconds; files carry them, so every later
// operation on a test vault is cheap too.
inline constexpr coffre::ParametresDerivation couts_test{64, 1, 1};

}  // namespace zelmo::tests
