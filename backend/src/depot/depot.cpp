#include "depot/depot.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "import/unicode.hpp"

namespace zelmo::depot {

namespace {

ErreurFichier erreur_systeme(int numero, const fs::path& chemin) {
  std::error_code code(numero, std::generic_category());
  return {code, chemin.string() + " : " + code.message()};
}

ErreurFichier erreur_code(std::error_code code, const fs::path& chemin) {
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

// Makes a rename durable. File systems that cannot sync a folder say EINVAL: nothing to do there.
ResultatFichier<Rien> synchroniser_dossier(const fs::path& dossier) {
  Descripteur d(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() < 0) return Echec{erreur_systeme(errno, dossier)};
  if (::fsync(d.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return Echec{erreur_systeme(errno, dossier)};
  return Rien{};
}

ResultatFichier<Rien> creer_dossiers(const fs::path& dossier) {
  std::error_code ec;
  fs::create_directories(dossier, ec);
  if (ec) return Echec{erreur_code(ec, dossier)};
  return Rien{};
}

// Writes the temporary file completely and durably; removes it on failure.
ResultatFichier<Rien> preparer_provisoire(const fs::path& provisoire, std::span<const unsigned char> octets,
                                          const Systeme& systeme) {
  Descripteur f(::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (f.get() < 0) return Echec{erreur_systeme(errno, provisoire)};
  auto echec = [&](ErreurFichier e) -> ResultatFichier<Rien> {
    f.fermer();
    ::unlink(provisoire.c_str());
    return Echec{std::move(e)};
  };
  // A temporary left by an older run may carry other permissions: the vault is private.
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

ResultatFichier<std::optional<Octets>> lire(const fs::path& dossier) {
  const fs::path chemin = dossier / nom_coffre;
  Descripteur f(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<Octets>{};
    return Echec{erreur_systeme(errno, chemin)};
  }
  struct stat etat;
  if (::fstat(f.get(), &etat) != 0) return Echec{erreur_systeme(errno, chemin)};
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
                             const Systeme& systeme) {
  if (auto r = creer_dossiers(dossier); !r) return r;
  const fs::path provisoire = dossier / nom_provisoire;
  const fs::path coffre = dossier / nom_coffre;
  if (auto r = preparer_provisoire(provisoire, octets, systeme); !r) return r;
  if (::rename(provisoire.c_str(), coffre.c_str()) != 0) {
    const int numero = errno;
    ::unlink(provisoire.c_str());
    return Echec{erreur_systeme(numero, coffre)};
  }
  return synchroniser_dossier(dossier);
}

ResultatFichier<Rien> creer(const fs::path& dossier, std::span<const unsigned char> octets,
                            const Systeme& systeme) {
  const fs::path coffre = dossier / nom_coffre;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(coffre, ec))) return Echec{erreur_deja_present()};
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
  return synchroniser_dossier(dossier);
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
  if (auto r = creer_dossiers(sauvegardes); !r) return Echec{r.erreur()};

  bool ecrite = false;
  const fs::path chemin = sauvegardes / nom_sauvegarde(date);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(chemin, ec))) {
    Descripteur f(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (f.get() < 0) {
      if (errno != EEXIST) return Echec{erreur_systeme(errno, chemin)};
    } else {
      auto r = ecrire_tout(f.get(), octets, systeme, chemin);
      if (r && systeme.synchroniser(f.get()) != 0) r = Echec{erreur_systeme(errno, chemin)};
      if (r && f.fermer() != 0) r = Echec{erreur_systeme(errno, chemin)};
      if (!r) {
        // A half-written copy would pass for the day's backup and block a good one: remove it.
        f.fermer();
        ::unlink(chemin.c_str());
        return Echec{r.erreur()};
      }
      ecrite = true;
    }
  }

  std::vector<std::string> noms;
  fs::directory_iterator it(sauvegardes, ec);
  if (ec) return Echec{erreur_code(ec, sauvegardes)};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Echec{erreur_code(ec, sauvegardes)};
    std::error_code ec_type;
    if (it->is_directory(ec_type) || ec_type) continue;
    std::string nom = it->path().filename().string();
    if (est_nom_sauvegarde(nom)) noms.push_back(std::move(nom));
  }
  if (ec) return Echec{erreur_code(ec, sauvegardes)};
  std::sort(noms.begin(), noms.end());  // byte order: char_traits<char> compares as unsigned
  if (noms.size() > garder) {
    for (std::size_t i = 0; i < noms.size() - garder; ++i) {
      const fs::path ancien = sauvegardes / noms[i];
      if (::unlink(ancien.c_str()) != 0) return Echec{erreur_systeme(errno, ancien)};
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
