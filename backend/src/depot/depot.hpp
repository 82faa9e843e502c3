// The data folder: where the vault file lives, how it is read, created and replaced atomically,
// and the daily backups. Moves opaque bytes; knows nothing of the vault's format.
// No lock of its own: every caller holds the open-vault lock, which the fixed temporary name relies on.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "socle/resultat.hpp"

namespace zelmo::depot {

namespace fs = std::filesystem;
using Octets = std::vector<unsigned char>;

inline constexpr const char* identifiant_application = "fr.zelmo.app";
inline constexpr const char* nom_coffre = "coffre.zelmo";
inline constexpr const char* nom_provisoire = "coffre.zelmo.provisoire";
inline constexpr const char* nom_sauvegardes = "sauvegardes";
// Held (flock) by the running program for its whole life: one running copy per data folder.
inline constexpr const char* nom_verrou = "zelmo.verrou";
inline constexpr std::size_t sauvegardes_gardees = 10;

struct ErreurFichier {
  std::error_code code;
  std::string texte;  // the platform's description, with the path concerned
  // A folder, a link or another special entry where one of the vault's files must be.
  bool entree_inattendue = false;
  bool deja_present() const { return code == std::errc::file_exists && !entree_inattendue; }
  // The data folder's lock is held by another process.
  bool deja_verrouille() const { return code == std::errc::resource_unavailable_try_again; }
};

template <class T>
using ResultatFichier = Resultat<T, ErreurFichier>;

// The system calls through which files are written; tests replace them to fail after N bytes.
struct Systeme {
  std::function<ssize_t(int, const void*, std::size_t)> ecrire;
  std::function<int(int)> synchroniser;  // full sync of data and metadata to stable storage
  // Sync of a folder (the rename of the vault made durable); empty: the real fsync.
  std::function<int(int)> synchroniser_dossier = nullptr;
};
const Systeme& systeme_reel();

// The per-user application-data directory joined with the application identifier: on Linux
// $XDG_DATA_HOME (when absolute) or ~/.local/share; on macOS ~/Library/Application Support.
std::optional<fs::path> dossier_donnees();
// The same from explicit values (nullptr for an unset variable).
std::optional<fs::path> dossier_donnees(const char* xdg_data_home, const char* home);

// What stands at the vault's name, examined without following a link: nothing, a regular file,
// or another entry (a link, even to a file, a folder…). Every command sees the same answer.
enum class EntreeCoffre { Absente, Fichier, Autre };
ResultatFichier<EntreeCoffre> examiner_coffre(const fs::path& dossier);

// The vault file's bytes, nothing when it (or the folder) does not exist, or the error. Another
// entry than a regular file is never read through (entree_inattendue).
ResultatFichier<std::optional<Octets>> lire(const fs::path& dossier);

// Replaces the vault file atomically: temporary file (0600), full write, full sync, rename,
// then a sync of the folder so that the rename itself is durable. On failure the old vault file
// is untouched and the temporary file is removed. A leftover at the temporary name is removed
// first without being followed (a link, a special file, an empty folder); one that cannot be (a
// folder holding something) fails with entree_inattendue. Once the rename is done the vault has
// been replaced: a failed sync of the folder is only reported on `erreurs`, and the write succeeds.
// The data folder is created (0700) when missing.
ResultatFichier<Rien> ecrire(const fs::path& dossier, std::span<const unsigned char> octets,
                             const Systeme& systeme = systeme_reel(), std::ostream* erreurs = nullptr);

// As ecrire, but never replaces an existing entry at the vault's name: "un coffre existe déjà"
// for a vault file, entree_inattendue for anything else.
ResultatFichier<Rien> creer(const fs::path& dossier, std::span<const unsigned char> octets,
                            const Systeme& systeme = systeme_reel(), std::ostream* erreurs = nullptr);

// Creates a folder and its missing parents with permissions 0700, whatever the file-creation mask
// (folders that exist are left as they are).
ResultatFichier<Rien> creer_dossiers(const fs::path& dossier);

// The data folder's lock, held from its taking to the holder's release (or the process's end).
class VerrouDossier {
 public:
  explicit VerrouDossier(int fd) : fd_(fd) {}
  VerrouDossier(VerrouDossier&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  VerrouDossier& operator=(VerrouDossier&&) = delete;
  VerrouDossier(const VerrouDossier&) = delete;
  ~VerrouDossier();

 private:
  int fd_;
};
// Takes the lock of the data folder (created 0700 when missing): an exclusive flock on
// "zelmo.verrou" (0600, never opened through a link; a link or special file left there is
// removed). deja_verrouille() when another process holds it; nothing is touched then.
ResultatFichier<VerrouDossier> verrouiller(const fs::path& dossier);

// "coffre-2026-03-05.zelmo": fixed-width fields, so names sort as dates.
std::string nom_sauvegarde(std::chrono::year_month_day date);
bool est_nom_sauvegarde(std::string_view nom);

// Makes the backup of that date unless one exists, then keeps only the `garder` most recent.
// Answers whether a backup was written.
ResultatFichier<bool> sauvegarder_du_jour(const fs::path& dossier, std::chrono::year_month_day date,
                                          std::size_t garder, const Systeme& systeme = systeme_reel());
// The same from the vault file's bytes already read.
ResultatFichier<bool> sauvegarder_du_jour(const fs::path& dossier, std::span<const unsigned char> octets,
                                          std::chrono::year_month_day date, std::size_t garder,
                                          const Systeme& systeme = systeme_reel());

// The daily backup as the opening commands take it: the UTC date, ten kept. Never fails; a
// failure is written to `erreurs` as one line.
void sauvegarder_apres_ouverture(const fs::path& dossier,
                                 std::chrono::system_clock::time_point maintenant,
                                 std::ostream& erreurs, const Systeme& systeme = systeme_reel());
void sauvegarder_apres_ouverture(const fs::path& dossier);
// The same from the vault file's bytes as the opening read them (under the open-vault lock): the
// file is not read a second time.
void sauvegarder_apres_ouverture(const fs::path& dossier, std::span<const unsigned char> octets,
                                 std::chrono::system_clock::time_point maintenant, std::ostream& erreurs,
                                 const Systeme& systeme = systeme_reel());

// Writes a whole buffer: partial writes continued, interrupted writes retried, zero written is an error.
ResultatFichier<Rien> ecrire_tout(int fd, std::span<const unsigned char> octets, const Systeme& systeme,
                                  const fs::path& chemin);

// Writes a user-chosen file in place (created with default permissions, or truncated), synced.
ResultatFichier<Rien> ecrire_fichier(const fs::path& chemin, std::span<const unsigned char> octets,
                                     const Systeme& systeme = systeme_reel());

}  // namespace zelmo::depot
