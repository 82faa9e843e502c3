/*
 * Opens the file without blocking and refuses anything but a regular file. It reads into a growing
 * buffer capped at limit plus one byte, then checks the size and the UTF-8.
 */
#include "import/lecture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "socle/unicode.hpp"

namespace zelmo::importation {

namespace {
ErreurLecture systeme(int numero) {
  return {TypeErreurLecture::Systeme, std::error_code(numero, std::generic_category())};
}
}  // namespace

Resultat<std::string, ErreurLecture> lire_texte_limite(const std::filesystem::path& chemin, std::size_t limite) {
  // O_NONBLOCK makes the opening of a named pipe return at once, so that fstat can refuse it
  // instead of waiting for a writer.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Echec{systeme(errno)};
  struct Fermeture {
    int fd;
    ~Fermeture() { ::close(fd); }
  } fermeture{fd};

  struct stat etat;
  if (::fstat(fd, &etat) != 0) return Echec{systeme(errno)};
  if (!S_ISREG(etat.st_mode)) return Echec{systeme(S_ISDIR(etat.st_mode) ? EISDIR : EINVAL)};

  // The extra byte is how an oversized file is detected: with limit 10, an 11th byte read fails as
  // TropVolumineux.
  const std::size_t plafond = limite + 1;
  std::string texte;
  // The announced size is only a hint (the file may change while read): start small enough.
  texte.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(etat.st_size, 0)) + 1, plafond));
  std::size_t lus = 0;
  while (lus < plafond) {
    // A full buffer doubles, to at least 4096 bytes and never past the cap, e.g. 1 then 4096 then
    // 8192.
    if (lus == texte.size()) texte.resize(std::min(plafond, std::max<std::size_t>(texte.size() * 2, 4096)));
    const ssize_t n = ::read(fd, texte.data() + lus, texte.size() - lus);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Echec{systeme(errno)};
    }
    if (n == 0) break;
    lus += static_cast<std::size_t>(n);
  }
  if (lus > limite) return Echec{ErreurLecture{TypeErreurLecture::TropVolumineux, {}}};
  texte.resize(lus);
  if (!unicode::utf8_valide(texte)) return Echec{ErreurLecture{TypeErreurLecture::PasDuTexte, {}}};
  return texte;
}

}  // namespace zelmo::importation
