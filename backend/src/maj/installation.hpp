// Replacing the program's file with a verified package: a temporary file beside it (same folder,
// same file system), synced, verified on disk, given the old file's mode, renamed over the program,
// then the folder synced. The running program is never opened for writing.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "socle/resultat.hpp"

namespace zelmo::maj {

// Where the program runs from. A package manager's location is left to the package manager (its
// files are listed in its database; replacing one would make them disagree), and so is a folder
// this user cannot write.
enum class Emplacement { Inscriptible, Systeme };
using SondeInscriptible = std::function<bool(const std::filesystem::path& dossier)>;
Emplacement examiner_emplacement(const std::filesystem::path& programme, const SondeInscriptible& inscriptible);
bool dossier_inscriptible(const std::filesystem::path& dossier);  // access(W_OK)

// A new file ".<name>.maj-XXXXXX" beside `cible`, private (0600) until installed, removed on
// destruction unless it was installed.
class PaquetProvisoire {
 public:
  static Resultat<PaquetProvisoire, std::string> creer(const std::filesystem::path& cible);
  PaquetProvisoire(PaquetProvisoire&& autre) noexcept;
  PaquetProvisoire& operator=(PaquetProvisoire&&) = delete;
  PaquetProvisoire(const PaquetProvisoire&) = delete;
  ~PaquetProvisoire();

  int descripteur() const { return descripteur_; }
  const std::filesystem::path& chemin() const { return chemin_; }
  // Flushes the written bytes to the disk and closes the writing descriptor (reading goes on
  // through a read-only one).
  Resultat<Rien, std::string> terminer_ecriture();
  // Gives the file the mode of `cible`, renames it over `cible` and syncs the folder.
  Resultat<Rien, std::string> installer(const std::filesystem::path& cible);

 private:
  PaquetProvisoire(int descripteur, std::filesystem::path chemin) : descripteur_(descripteur), chemin_(std::move(chemin)) {}
  int descripteur_ = -1;
  std::filesystem::path chemin_;
  bool installe_ = false;
};

// The package must be a program for this machine (an ELF file of this build's class and machine):
// a signed file of another kind (an archive, another platform's build) would leave no program.
Resultat<Rien, std::string> verifier_programme(int descripteur);

}  // namespace zelmo::maj
