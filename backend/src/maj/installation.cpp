/*
 * Supports replacing the running program: it decides whether its folder may be replaced, keeps a
 * downloaded package in a hidden temporary file beside the target, checks that it is an ELF
 * program for this machine, and renames it over the target. A PaquetProvisoire is created and
 * filled through its descriptor, terminer_ecriture syncs it and reopens it read-only, and
 * installer renames it. Until installer succeeds, the destructor removes the temporary file.
 */
#include "maj/installation.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zelmo::maj {
namespace {

using Erreur = std::string;

std::string cause(const char* quoi, int erreur = errno) { return std::string(quoi) + " : " + std::strerror(erreur); }

bool sous(const std::string& chemin, std::string_view dossier) { return chemin.starts_with(dossier); }

}  // namespace

bool dossier_inscriptible(const std::filesystem::path& dossier) { return ::access(dossier.c_str(), W_OK) == 0; }

Emplacement examiner_emplacement(const std::filesystem::path& programme, const SondeInscriptible& inscriptible) {
  const std::string chemin = programme.lexically_normal().string();
  // Folders that belong to package managers (the administrator's /usr/local does not).
  constexpr std::string_view systeme[] = {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/opt/",
                                          "/snap/", "/app/", "/nix/store/"};
  // /usr/local/ is tested first because it also starts with "/usr/"; a program there goes on to
  // the writability probe.
  if (!sous(chemin, "/usr/local/"))
    for (auto d : systeme)
      if (sous(chemin, d)) return Emplacement::Systeme;
  return inscriptible(programme.parent_path()) ? Emplacement::Inscriptible : Emplacement::Systeme;
}

Resultat<PaquetProvisoire, std::string> PaquetProvisoire::creer(const std::filesystem::path& cible) {
  // The temporary file is created in the target's folder so the rename stays on one file system,
  // e.g. /home/a/bin/zelmo gives /home/a/bin/.zelmo.maj-XXXXXX, with the six X filled in by
  // mkostemp.
  std::string modele = (cible.parent_path() / ("." + cible.filename().string() + ".maj-XXXXXX")).string();
  const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
  if (fd < 0) return Echec{Erreur(cause(("impossible d'écrire dans " + cible.parent_path().string()).c_str()))};
  return PaquetProvisoire(fd, modele);
}

PaquetProvisoire::PaquetProvisoire(PaquetProvisoire&& autre) noexcept
    : descripteur_(std::exchange(autre.descripteur_, -1)),
      chemin_(std::move(autre.chemin_)),
      installe_(std::exchange(autre.installe_, true)) {}

PaquetProvisoire::~PaquetProvisoire() {
  if (descripteur_ >= 0) ::close(descripteur_);
  if (!installe_ && !chemin_.empty()) ::unlink(chemin_.c_str());
}

Resultat<Rien, std::string> PaquetProvisoire::terminer_ecriture() {
  if (::fsync(descripteur_) != 0) return Echec{Erreur(cause("écriture du paquet sur le disque impossible"))};
  // The new descriptor is read-only and refuses a link, so later checks read the file that was
  // synced.
  const int lecture = ::open(chemin_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (lecture < 0) return Echec{Erreur(cause("relecture du paquet impossible"))};
  ::close(descripteur_);
  descripteur_ = lecture;
  return Rien{};
}

Resultat<Rien, std::string> PaquetProvisoire::installer(const std::filesystem::path& cible) {
  struct stat ancien {};
  // The new file keeps the old target's permission bits, or 0755 when the target cannot be
  // examined.
  const mode_t mode = ::stat(cible.c_str(), &ancien) == 0 ? (ancien.st_mode & 0777) : 0755;
  // The file at the path must still be the one read through the descriptor.
  struct stat lu {}, nomme {};
  // The inode and device of the open descriptor must equal those from an lstat of the name: the
  // name must still be that regular file.
  if (::fstat(descripteur_, &lu) != 0 || ::lstat(chemin_.c_str(), &nomme) != 0 || lu.st_ino != nomme.st_ino ||
      lu.st_dev != nomme.st_dev || !S_ISREG(nomme.st_mode))
    return Echec{Erreur("le paquet téléchargé a été remplacé entre-temps")};
  if (::fchmod(descripteur_, mode) != 0) return Echec{Erreur(cause("droits du paquet impossibles à régler"))};
  if (::rename(chemin_.c_str(), cible.c_str()) != 0)
    return Echec{Erreur(cause(("impossible de remplacer " + cible.string()).c_str()))};
  // Set right after the rename, so the destructor no longer unlinks the temporary name.
  installe_ = true;
  // The rename itself must reach the disk before the restart relies on it.
  const int dossier = ::open(cible.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened does not fail the installation, and the result of fsync is
  // ignored: the rename has already happened.
  if (dossier >= 0) {
    ::fsync(dossier);
    ::close(dossier);
  }
  return Rien{};
}

Resultat<Rien, std::string> verifier_programme(int descripteur) {
  std::array<unsigned char, EI_NIDENT + 4> entete{};
  const ssize_t lu = ::pread(descripteur, entete.data(), entete.size(), 0);
  if (lu < 0) return Echec{Erreur(cause("lecture du paquet impossible"))};
  // A short read, an empty file for instance, counts as not ELF.
  const bool elf = lu == static_cast<ssize_t>(entete.size()) && std::memcmp(entete.data(), ELFMAG, SELFMAG) == 0;
#if defined(__LP64__)
  constexpr unsigned char classe = ELFCLASS64;
#else
  constexpr unsigned char classe = ELFCLASS32;
#endif
#if defined(__x86_64__)
  constexpr std::uint16_t machine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint16_t machine = EM_AARCH64;
#elif defined(__i386__)
  constexpr std::uint16_t machine = EM_386;
#elif defined(__arm__)
  constexpr std::uint16_t machine = EM_ARM;
#endif
  // e_machine follows e_ident and e_type, in the file's byte order (little-endian on these machines).
  const std::uint16_t machine_lue =
      static_cast<std::uint16_t>(entete[EI_NIDENT + 2] | (entete[EI_NIDENT + 3] << 8));
  if (!elf || entete[EI_CLASS] != classe || entete[EI_DATA] != ELFDATA2LSB || machine_lue != machine)
    return Echec{Erreur("le paquet n'est pas un programme pour cet ordinateur")};
  return Rien{};
}

}  // namespace zelmo::maj
