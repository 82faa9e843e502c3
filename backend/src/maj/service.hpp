// The updater: checks the manifest at the configured address, offers a strictly newer release,
// downloads its package beside the program, verifies its Minisign signature with the configured
// key (and that the signed comment names this version and file), and installs it by rename.
// Runs only when asked; keeps nothing between runs of the program.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "maj/installation.hpp"
#include "maj/telechargement.hpp"
#include "socle/resultat.hpp"

namespace zelmo::maj {

inline constexpr std::uint64_t taille_max_paquet = 512ull * 1024 * 1024;

// How the service reaches the network (replaced in tests).
struct Transport {
  std::function<Resultat<std::string, std::string>(const std::string& url, std::size_t taille_max)> lire_texte;
  std::function<Resultat<std::uint64_t, std::string>(const std::string& url, int descripteur, std::uint64_t taille_max)>
      lire_fichier;
};
Transport transport_reseau(OptionsTransfert options);

struct ReglagesMiseAJour {
  std::string adresse_manifeste;
  std::string cle_publique;  // the Base64 of the Minisign public-key file
  bool http_permis = false;  // tests on the loopback only
  std::string version_courante;
  std::filesystem::path programme;  // the file an installation replaces
  std::string plateforme;           // key in the manifest's `platforms`
};

struct MiseAJourDisponible {
  std::string poignee;  // what the page hands back to download and install this release
  std::string version;
  std::string notes;
  std::string date;
  bool installable = true;  // false: the system's software manager updates this copy
};

// Sentence of the refusal when the program lives where the system's package manager keeps it.
inline constexpr const char* refus_emplacement_systeme =
    "cette copie de ZELMO est gérée par le gestionnaire de logiciels du système : la mise à jour se fait par lui";

class ServiceMiseAJour {
 public:
  // Through the network, with the settings' schemes (plain HTTP only when they allow it).
  explicit ServiceMiseAJour(ReglagesMiseAJour reglages);
  ServiceMiseAJour(ReglagesMiseAJour reglages, Transport transport, SondeInscriptible inscriptible = dossier_inscriptible);
  ~ServiceMiseAJour();
  ServiceMiseAJour(const ServiceMiseAJour&) = delete;
  ServiceMiseAJour& operator=(const ServiceMiseAJour&) = delete;

  // Nothing when no newer release is published; a French sentence when the check failed.
  Resultat<std::optional<MiseAJourDisponible>, std::string> verifier();
  // Downloads and verifies the package of the last check's release, beside the program.
  Resultat<Rien, std::string> telecharger(const std::string& poignee);
  // Installs the downloaded package (verified again on disk just before).
  Resultat<Rien, std::string> installer(const std::string& poignee);
  Resultat<Rien, std::string> telecharger_installer(const std::string& poignee);

  const ReglagesMiseAJour& reglages() const { return reglages_; }

  // The program is closing: a transfer under way stops (its partial package is removed) instead
  // of keeping the process alive, invisible, until it ends.
  void arreter() { arret_ = true; }

 private:
  struct Trouvee {
    std::string poignee;
    std::string version;
    std::string url;
    std::string nom_fichier;  // the URL's last segment, named by the signed comment
    std::string signature;
  };
  Resultat<Trouvee, std::string> trouvee(const std::string& poignee);
  Resultat<std::string, std::string> verifier_paquet(const Trouvee& t, int descripteur);

  ReglagesMiseAJour reglages_;
  Transport transport_;
  SondeInscriptible inscriptible_;
  std::atomic<bool> arret_{false};
  std::mutex mutex_;         // the last check's release and the downloaded package
  std::mutex installation_;  // one download or installation at a time
  std::uint64_t compteur_ = 0;
  std::optional<Trouvee> trouvee_;
  std::optional<PaquetProvisoire> telecharge_;
  std::string poignee_telechargee_;
};

// The file name at the end of an URL's path (percent-decoded), or nothing for an URL that is not
// absolute, not of a permitted scheme, or names no file.
std::optional<std::string> nom_fichier_url(const std::string& url, bool http_permis);

}  // namespace zelmo::maj
