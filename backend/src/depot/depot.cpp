#include "depot/depot.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "socle/unicode.hpp"

namespace zelmo::depot {

namespace {

ErreurFichier erreur_systeme(int numero, const fs::path& chemin) {
  std::error_code code(numero, std::generic_category());
  return {code, chemin.string() + " : " + code.message()};
}

// Closes a descriptor on every path; close() reports the write-back errors of some file systems.
class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int get() const { return fd_; }
  int fermer() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }
  int liberer() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int synchronisation_complete(int fd) {
#ifdef __APPLE__
  // On macOS fsync does not reach the platters; F_FULLFSYNC does.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}

ErreurFichier erreur_entree(const fs::path& chemin, std::string_view quoi) {
  return {std::make_error_code(std::errc::file_exists), chemin.string() + " : " + std::string(quoi), true};
}

const char* genre_entree(mode_t mode) {
  if (S_ISLNK(mode)) return "un lien symbolique occupe la place d'un fichier du coffre";
  if (S_ISDIR(mode)) return "un dossier occupe la place d'un fichier du coffre";
  return "un élément qui n'est pas un fichier ordinaire occupe la place d'un fichier du coffre";
}

// Makes a rename durable. File systems that cannot sync a folder say EINVAL: nothing to do there.
ResultatFichier<Rien> synchroniser_dossier(const fs::path& dossier, const Systeme& systeme) {
  Descripteur d(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() < 0) return Echec{erreur_systeme(errno, dossier)};
  const int r = systeme.synchroniser_dossier ? systeme.synchroniser_dossier(d.get()) : ::fsync(d.get());
  if (r != 0 && errno != EINVAL && errno != ENOTSUP) return Echec{erreur_systeme(errno, dossier)};
  return Rien{};
}

// After the rename the vault has been replaced, whatever comes next: a folder that cannot be
// synced is reported, not turned into a failed write (which would leave the caller believing the
// old file is still there).
void apres_renommage(const fs::path& dossier, const Systeme& systeme, std::ostream* erreurs) {
  if (auto r = synchroniser_dossier(dossier, systeme); !r) {
    std::ostream& flux = erreurs ? *erreurs : std::cerr;
    flux << "synchronisation du dossier de données impossible après l'écriture du coffre : " << r.erreur().texte
         << '\n'
         << std::flush;
  }
}

// Removes what an earlier run, or anyone, left at the temporary name, never following it: a file
// or a link is unlinked (the link itself, not its target), an empty folder removed. A folder that
// holds something is not emptied: that is someone's, and the write says what blocks it.
ResultatFichier<Rien> retirer_provisoire(const fs::path& provisoire) {
  struct stat etat;
  if (::lstat(provisoire.c_str(), &etat) != 0) {
    if (errno == ENOENT) return Rien{};
    return Echec{erreur_systeme(errno, provisoire)};
  }
  if (S_ISDIR(etat.st_mode)) {
    if (::rmdir(provisoire.c_str()) == 0) return Rien{};
    if (errno == ENOTEMPTY || errno == EEXIST)
      return Echec{erreur_entree(provisoire, "un dossier non vide occupe la place du fichier provisoire du coffre")};
    return Echec{erreur_systeme(errno, provisoire)};
  }
  if (::unlink(provisoire.c_str()) != 0 && errno != ENOENT) return Echec{erreur_systeme(errno, provisoire)};
  return Rien{};
}

// Writes the temporary file completely and durably; removes it on failure.
ResultatFichier<Rien> preparer_provisoire(const fs::path& provisoire, std::span<const unsigned char> octets,
                                          const Systeme& systeme) {
  if (auto r = retirer_provisoire(provisoire); !r) return r;
  // A new file of our own: never an older inode, which a hard link could share with another name.
  Descripteur f(::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (f.get() < 0) return Echec{erreur_systeme(errno, provisoire)};
  auto echec = [&](ErreurFichier e) -> ResultatFichier<Rien> {
    f.fermer();
    ::unlink(provisoire.c_str());
    return Echec{std::move(e)};
  };
  // The file-creation mask may have taken bits away: the vault is exactly private.
  if (::fchmod(f.get(), 0600) != 0) return echec(erreur_systeme(errno, provisoire));
  if (auto r = ecrire_tout(f.get(), octets, systeme, provisoire); !r) return echec(r.erreur());
  if (systeme.synchroniser(f.get()) != 0) return echec(erreur_systeme(errno, provisoire));
  if (f.fermer() != 0) {
    const int numero = errno;
    ::unlink(provisoire.c_str());
    return Echec{erreur_systeme(numero, provisoire)};
  }
  return Rien{};
}

ErreurFichier erreur_deja_present() {
  return {std::make_error_code(std::errc::file_exists), "un coffre existe déjà"};
}

}  // namespace

const Systeme& systeme_reel() {
  static const Systeme systeme{
      [](int fd, const void* p, std::size_t n) { return ::write(fd, p, n); },
      [](int fd) { return synchronisation_complete(fd); },
  };
  return systeme;
}

std::optional<fs::path> dossier_donnees(const char* xdg_data_home, const char* home) {
#ifdef __APPLE__
  (void)xdg_data_home;
  if (!home || !*home) return std::nullopt;
  return fs::path(home) / "Library" / "Application Support" / identifiant_application;
#else
  // The XDG rules: a relative XDG_DATA_HOME is invalid and ignored.
  if (xdg_data_home && *xdg_data_home && fs::path(xdg_data_home).is_absolute())
    return fs::path(xdg_data_home) / identifiant_application;
  if (!home || !*home || !fs::path(home).is_absolute()) return std::nullopt;
  return fs::path(home) / ".local" / "share" / identifiant_application;
#endif
}

std::optional<fs::path> dossier_donnees() {
  const char* home = std::getenv("HOME");
  std::string depuis_comptes;
  if (!home || !*home) {
    // No HOME: ask the account database, as the platform's own directory functions do.
    struct passwd entree;
    struct passwd* resultat = nullptr;
    std::vector<char> tampon(16384);
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &resultat) == 0 && resultat &&
        resultat->pw_dir) {
      depuis_comptes = resultat->pw_dir;
      home = depuis_comptes.c_str();
    }
  }
  return dossier_donnees(std::getenv("XDG_DATA_HOME"), home);
}

ResultatFichier<Rien> ecrire_tout(int fd, std::span<const unsigned char> octets, const Systeme& systeme,
                                  const fs::path& chemin) {
  std::size_t fait = 0;
  while (fait < octets.size()) {
    // Bounded chunks: some kernels refuse single writes above 2 GiB.
    const std::size_t morceau = std::min<std::size_t>(octets.size() - fait, std::size_t{1} << 30);
    const ssize_t n = systeme.ecrire(fd, octets.data() + fait, morceau);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Echec{erreur_systeme(errno, chemin)};
    }
    if (n == 0) return Echec{ErreurFichier{std::make_error_code(std::errc::io_error),
                                           chemin.string() + " : aucun octet n'a pu être écrit"}};
    fait += static_cast<std::size_t>(n);
  }
  return Rien{};
}

ResultatFichier<Rien> creer_dossiers(const fs::path& dossier) {
  // Component by component, so that each folder made here is made private, including missing
  // parents; folders that exist are left as they are (they may be links, as a user's data home
  // often is).
  fs::path courant;
  for (const auto& partie : dossier.lexically_normal()) {
    if (partie.empty()) continue;
    courant /= partie;
    struct stat etat;
    if (::stat(courant.c_str(), &etat) == 0) {
      if (!S_ISDIR(etat.st_mode)) return Echec{erreur_systeme(ENOTDIR, courant)};
      continue;
    }
    if (errno != ENOENT) return Echec{erreur_systeme(errno, courant)};
    if (::mkdir(courant.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // made meanwhile by someone else
      return Echec{erreur_systeme(errno, courant)};
    }
    // The file-creation mask only takes bits away; the folder made here is exactly 0700.
    Descripteur d(::open(courant.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (d.get() < 0 || ::fchmod(d.get(), 0700) != 0) return Echec{erreur_systeme(errno, courant)};
  }
  return Rien{};
}

ResultatFichier<EntreeCoffre> examiner_coffre(const fs::path& dossier) {
  const fs::path chemin = dossier / nom_coffre;
  struct stat etat;
  if (::lstat(chemin.c_str(), &etat) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntreeCoffre::Absente;
    return Echec{erreur_systeme(errno, chemin)};
  }
  return S_ISREG(etat.st_mode) ? EntreeCoffre::Fichier : EntreeCoffre::Autre;
}

ResultatFichier<std::optional<Octets>> lire(const fs::path& dossier) {
  const fs::path chemin = dossier / nom_coffre;
  // Never through a link, never blocking on a named pipe.
  Descripteur f(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (f.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<Octets>{};
    if (errno == ELOOP) return Echec{erreur_entree(chemin, genre_entree(S_IFLNK))};
    return Echec{erreur_systeme(errno, chemin)};
  }
  struct stat etat;
  if (::fstat(f.get(), &etat) != 0) return Echec{erreur_systeme(errno, chemin)};
  if (!S_ISREG(etat.st_mode)) return Echec{erreur_entree(chemin, genre_entree(etat.st_mode))};
  // One byte beyond the announced size, to meet the end of file without growing.
  Octets octets(static_cast<std::size_t>(std::max<off_t>(etat.st_size, 0)) + 1);
  std::size_t lus = 0;
  for (;;) {
    if (lus == octets.size()) octets.resize(octets.size() * 2);
    const ssize_t n = ::read(f.get(), octets.data() + lus, octets.size() - lus);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Echec{erreur_systeme(errno, chemin)};
    }
    if (n == 0) break;
    lus += static_cast<std::size_t>(n);
  }
  octets.resize(lus);
  return std::optional<Octets>(std::move(octets));
}

ResultatFichier<Rien> ecrire(const fs::path& dossier, std::span<const unsigned char> octets,
                             const Systeme& systeme, std::ostream* erreurs) {
  if (auto r = creer_dossiers(dossier); !r) return r;
  const fs::path provisoire = dossier / nom_provisoire;
  const fs::path coffre = dossier / nom_coffre;
  if (auto r = preparer_provisoire(provisoire, octets, systeme); !r) return r;
  // The rename replaces whatever entry stands at the vault's name (a link is replaced, never
  // followed), except a folder, which the vault cannot replace.
  if (::rename(provisoire.c_str(), coffre.c_str()) != 0) {
    const int numero = errno;
    ::unlink(provisoire.c_str());
    if (numero == EISDIR || numero == ENOTEMPTY || numero == EEXIST)
      return Echec{erreur_entree(coffre, genre_entree(S_IFDIR))};
    return Echec{erreur_systeme(numero, coffre)};
  }
  apres_renommage(dossier, systeme, erreurs);
  return Rien{};
}

ResultatFichier<Rien> creer(const fs::path& dossier, std::span<const unsigned char> octets,
                            const Systeme& systeme, std::ostream* erreurs) {
  const fs::path coffre = dossier / nom_coffre;
  // The entry is examined as every command examines it.
  struct stat etat;
  if (::lstat(coffre.c_str(), &etat) == 0) {
    if (S_ISREG(etat.st_mode)) return Echec{erreur_deja_present()};
    return Echec{erreur_entree(coffre, genre_entree(etat.st_mode))};
  }
  if (auto r = creer_dossiers(dossier); !r) return r;
  const fs::path provisoire = dossier / nom_provisoire;
  if (auto r = preparer_provisoire(provisoire, octets, systeme); !r) return r;
  // The rename itself refuses to replace, so that no vault is ever overwritten by a creation.
  int r = ::renameat2(AT_FDCWD, provisoire.c_str(), AT_FDCWD, coffre.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without the no-replace flag: the check above, under the caller's lock, stands.
    r = ::rename(provisoire.c_str(), coffre.c_str());
  }
  if (r != 0) {
    const int numero = errno;
    ::unlink(provisoire.c_str());
    if (numero == EEXIST) return Echec{erreur_deja_present()};
    return Echec{erreur_systeme(numero, coffre)};
  }
  apres_renommage(dossier, systeme, erreurs);
  return Rien{};
}

VerrouDossier::~VerrouDossier() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

ResultatFichier<VerrouDossier> verrouiller(const fs::path& dossier) {
  if (auto r = creer_dossiers(dossier); !r) return Echec{r.erreur()};
  const fs::path chemin = dossier / nom_verrou;
  // A few rounds at most: the entry may be replaced between the opening and the lock.
  for (int essai = 0; essai < 8; ++essai) {
    Descripteur f(::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (f.get() < 0) {
      if (errno == ELOOP || errno == ENXIO) {
        // A link (or a named pipe) at the lock's name is no lock: it goes, never followed.
        if (::unlink(chemin.c_str()) != 0 && errno != ENOENT) return Echec{erreur_systeme(errno, chemin)};
        continue;
      }
      if (errno == EISDIR) return Echec{erreur_entree(chemin, "un dossier occupe la place du verrou")};
      return Echec{erreur_systeme(errno, chemin)};
    }
    struct stat ouvert;
    if (::fstat(f.get(), &ouvert) != 0) return Echec{erreur_systeme(errno, chemin)};
    if (!S_ISREG(ouvert.st_mode)) {
      if (::unlink(chemin.c_str()) != 0 && errno != ENOENT) return Echec{erreur_systeme(errno, chemin)};
      continue;
    }
    if (::flock(f.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        return Echec{ErreurFichier{std::make_error_code(std::errc::resource_unavailable_try_again),
                                   dossier.string() + " : ZELMO est déjà ouvert sur ce dossier de données"}};
      }
      return Echec{erreur_systeme(errno, chemin)};
    }
    // Still the entry at that name (not one removed meanwhile by another launch)?
    struct stat nomme;
    if (::lstat(chemin.c_str(), &nomme) != 0 || nomme.st_dev != ouvert.st_dev || nomme.st_ino != ouvert.st_ino)
      continue;
    ::fchmod(f.get(), 0600);  // holds nothing, but every file of the folder is private
    return VerrouDossier(f.liberer());
  }
  return Echec{ErreurFichier{std::make_error_code(std::errc::resource_unavailable_try_again),
                             chemin.string() + " : le verrou change sans cesse de fichier"}};
}

std::string nom_sauvegarde(std::chrono::year_month_day date) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "coffre-%04d-%02u-%02u.zelmo", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return tampon;
}

bool est_nom_sauvegarde(std::string_view nom) {
  return nom.starts_with("coffre-") && nom.ends_with(".zelmo") && unicode::utf8_valide(nom);
}

ResultatFichier<bool> sauvegarder_du_jour(const fs::path& dossier, std::chrono::year_month_day date,
                                          std::size_t garder, const Systeme& systeme) {
  auto lu = lire(dossier);
  if (!lu) return Echec{lu.erreur()};
  if (!lu->has_value()) return false;
  return sauvegarder_du_jour(dossier, **lu, date, garder, systeme);
}

ResultatFichier<bool> sauvegarder_du_jour(const fs::path& dossier, std::span<const unsigned char> octets,
                                          std::chrono::year_month_day date, std::size_t garder,
                                          const Systeme& systeme) {
  const fs::path sauvegardes = dossier / nom_sauvegardes;
  // Everything below goes through the folder's own descriptor, opened without following a link:
  // a link at "sauvegardes" would send the copy, and the removal of old ones, elsewhere.
  Descripteur d(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() < 0) return Echec{erreur_systeme(errno, dossier)};
  bool cree = false;
  if (::mkdirat(d.get(), nom_sauvegardes, 0700) == 0) {
    cree = true;
  } else if (errno != EEXIST) {
    return Echec{erreur_systeme(errno, sauvegardes)};
  }
  Descripteur s(::openat(d.get(), nom_sauvegardes, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (s.get() < 0) {
    if (errno == ELOOP) return Echec{erreur_entree(sauvegardes, "le dossier des sauvegardes est un lien : il n'est pas suivi")};
    if (errno == ENOTDIR)
      return Echec{erreur_entree(sauvegardes, "un élément qui n'est pas un dossier occupe la place des sauvegardes")};
    return Echec{erreur_systeme(errno, sauvegardes)};
  }
  if (cree && ::fchmod(s.get(), 0700) != 0) return Echec{erreur_systeme(errno, sauvegardes)};

  bool ecrite = false;
  const std::string nom = nom_sauvegarde(date);
  const fs::path chemin = sauvegardes / nom;
  struct stat etat;
  if (::fstatat(s.get(), nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return Echec{erreur_systeme(errno, chemin)};
    Descripteur f(::openat(s.get(), nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (f.get() < 0) {
      if (errno != EEXIST) return Echec{erreur_systeme(errno, chemin)};
    } else {
      // Exactly private, whatever the file-creation mask took away.
      ResultatFichier<Rien> r = ::fchmod(f.get(), 0600) == 0 ? ResultatFichier<Rien>(Rien{})
                                                              : ResultatFichier<Rien>(Echec{erreur_systeme(errno, chemin)});
      if (r) r = ecrire_tout(f.get(), octets, systeme, chemin);
      if (r && systeme.synchroniser(f.get()) != 0) r = Echec{erreur_systeme(errno, chemin)};
      if (r && f.fermer() != 0) r = Echec{erreur_systeme(errno, chemin)};
      if (!r) {
        // A half-written copy would pass for the day's backup and block a good one: remove it.
        f.fermer();
        ::unlinkat(s.get(), nom.c_str(), 0);
        return Echec{r.erreur()};
      }
      ecrite = true;
    }
  }

  std::vector<std::string> noms;
  {
    const int copie = ::dup(s.get());
    if (copie < 0) return Echec{erreur_systeme(errno, sauvegardes)};
    DIR* liste = ::fdopendir(copie);
    if (!liste) {
      const int numero = errno;
      ::close(copie);
      return Echec{erreur_systeme(numero, sauvegardes)};
    }
    struct FermerListe {
      DIR* l;
      ~FermerListe() { ::closedir(l); }
    } fermer_liste{liste};
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(liste);
      if (!e) {
        if (errno != 0) return Echec{erreur_systeme(errno, sauvegardes)};
        break;
      }
      const std::string_view n = e->d_name;
      if (!est_nom_sauvegarde(n)) continue;
      // Folders are never backups; the type is looked at without following a link.
      struct stat e_etat;
      if (::fstatat(s.get(), e->d_name, &e_etat, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(e_etat.st_mode)) continue;
      noms.emplace_back(n);
    }
  }
  std::sort(noms.begin(), noms.end());  // byte order: char_traits<char> compares as unsigned
  if (noms.size() > garder) {
    for (std::size_t i = 0; i < noms.size() - garder; ++i) {
      if (::unlinkat(s.get(), noms[i].c_str(), 0) != 0) return Echec{erreur_systeme(errno, sauvegardes / noms[i])};
    }
  }
  return ecrite;
}

void sauvegarder_apres_ouverture(const fs::path& dossier, std::chrono::system_clock::time_point maintenant,
                                 std::ostream& erreurs, const Systeme& systeme) {
  // The calendar date in UTC: no time-zone offset is applied.
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(maintenant)};
  auto r = sauvegarder_du_jour(dossier, date, sauvegardes_gardees, systeme);
  if (!r) erreurs << "sauvegarde quotidienne impossible : " << r.erreur().texte << '\n' << std::flush;
}

void sauvegarder_apres_ouverture(const fs::path& dossier, std::span<const unsigned char> octets,
                                 std::chrono::system_clock::time_point maintenant, std::ostream& erreurs,
                                 const Systeme& systeme) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(maintenant)};
  auto r = sauvegarder_du_jour(dossier, octets, date, sauvegardes_gardees, systeme);
  if (!r) erreurs << "sauvegarde quotidienne impossible : " << r.erreur().texte << '\n' << std::flush;
}

void sauvegarder_apres_ouverture(const fs::path& dossier) {
  sauvegarder_apres_ouverture(dossier, std::chrono::system_clock::now(), std::cerr);
}

ResultatFichier<Rien> ecrire_fichier(const fs::path& chemin, std::span<const unsigned char> octets,
                                     const Systeme& systeme) {
  Descripteur f(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (f.get() < 0) return Echec{erreur_systeme(errno, chemin)};
  if (auto r = ecrire_tout(f.get(), octets, systeme, chemin); !r) return r;
  if (systeme.synchroniser(f.get()) != 0) return Echec{erreur_systeme(errno, chemin)};
  if (f.fermer() != 0) return Echec{erreur_systeme(errno, chemin)};
  return Rien{};
}

}  // namespace zelmo::depot
