// The exchange file the program was opened with (a double click on a .zelmo file): handed once to
// the page, read with the exchange file's size limit, once the vault is open.
#pragma once
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "commandes/canal.hpp"
#include "commandes/etats.hpp"

namespace zelmo::commandes {

// The file is read within the limit of an exchange file, the largest the exchange screen opens.
inline constexpr std::size_t taille_max_fichier_lancement = 20u * 1024 * 1024;  // 20 971 520 bytes

class FichierLancement {
 public:
  explicit FichierLancement(std::optional<std::filesystem::path> chemin) : chemin_(std::move(chemin)) {}
  // The path, once: later calls answer nothing.
  std::optional<std::filesystem::path> prendre() {
    std::lock_guard verrou(mutex_);
    return std::exchange(chemin_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> chemin_;
};

// The file named on the command line once the window system took its own options: the first
// argument that is not an option (or any after "--"), a path or a file:// URI, made absolute.
// `texte`: the argument as given.
struct FichierArgument {
  std::string texte;
  std::filesystem::path chemin;
};
std::optional<FichierArgument> fichier_en_argument(int argc, char** argv);

// plateforme.fichier_lancement → null (no file, or already handed over), or {nom, texte}.
// Failures: "coffre-verrouille" while no vault is open (the file is kept for later), else the
// limited reader's codes ("fichier-trop-volumineux", "fichier-illisible", "disque-inaccessible").
Reponse fichier_lancement(Session& session, FichierLancement& fichier);
void enregistrer_fichier_lancement(Repartiteur& repartiteur, Session& session, FichierLancement& fichier);

}  // namespace zelmo::commandes
