/*
 * Runs the two command-line verbs on a vault-format file. The file is read within the vault size
 * limit and its form is checked. "verifier" stops there; "lire" then reads a password line from a
 * descriptor, opens the text and prints its entries as indented JSON. A refusal prints its message
 * and returns 1, and wrong arguments print the usage and return 2.
 */
#include "commandes/ligne_de_commande.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "coffre/coffre.hpp"
#include "coffre/lecteur_json.hpp"
#include "commandes/erreurs.hpp"
#include "import/lecture.hpp"

namespace zelmo::commandes {

namespace {

constexpr const char* usage =
    "usage : zelmo coffre verifier FICHIER\n"
    "        zelmo coffre lire FICHIER   (mot de passe sur une ligne de l'entrée standard)\n";

// One line of the input, the ending line break (LF or CR LF) not part of it. Echo is off while a
// terminal is read.
std::optional<coffre::OctetsSecrets> lire_mot_de_passe(int fd, std::ostream& erreurs) {
  termios ancien{};
  // Both calls must succeed, so a terminal whose settings cannot be read is treated like a pipe:
  // no prompt, and echo is left as it is.
  const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &ancien) == 0;
  if (terminal) {
    erreurs << "Mot de passe : " << std::flush;
    termios sans_echo = ancien;
    sans_echo.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &sans_echo);
  }
  coffre::OctetsSecrets ligne;
  ligne.reserve(256);
  bool lu = true;
  // One byte per read, so nothing after the line break is taken from the descriptor; end of input
  // ends the line like LF does.
  for (;;) {
    unsigned char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lu = false;
      break;
    }
    if (n == 0 || c == '\n') break;
    ligne.push_back(c);
  }
  if (terminal) {
    ::tcsetattr(fd, TCSAFLUSH, &ancien);
    erreurs << '\n';
  }
  // "abc\r\n" stops at LF as "abc\r" and is trimmed to "abc".
  if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
  if (!lu) return std::nullopt;
  return ligne;
}

int refus(ErreurCommande e, std::ostream& erreurs) {
  erreurs << message(e) << '\n';
  return 1;
}

}  // namespace

int ligne_de_commande(const std::vector<std::string>& a, int fd_entree, std::ostream& sortie, std::ostream& erreurs) {
  // Exactly three arguments, such as "coffre lire FICHIER"; anything else is usage status 2.
  if (a.size() != 3 || a[0] != "coffre" || (a[1] != "verifier" && a[1] != "lire")) {
    erreurs << usage;
    return 2;
  }
  // A transfer file is the largest vault-format file the application accepts.
  auto texte = importation::lire_texte_limite(a[2], coffre::taille_max_fichier);
  if (!texte) {
    // An oversized file gets the vault-specific message rather than the generic conversion.
    if (texte.erreur().type == importation::TypeErreurLecture::TropVolumineux)
      return refus(ErreurCommande::CoffreTropVolumineux, erreurs);
    return refus(depuis(texte.erreur()), erreurs);
  }
  if (auto forme = coffre::verifier_forme(*texte); !forme) return refus(depuis(forme.erreur()), erreurs);
  // Checking the form needs no password, so "verifier" never reads the input.
  if (a[1] == "verifier") return 0;

  auto mot_de_passe = lire_mot_de_passe(fd_entree, erreurs);
  if (!mot_de_passe) return refus(ErreurCommande::Interne, erreurs);
  auto ouvert = coffre::ouvrir_texte(
      *texte, std::string_view(reinterpret_cast<const char*>(mot_de_passe->data()), mot_de_passe->size()));
  if (!ouvert) return refus(depuis(ouvert.erreur()), erreurs);
  // The canonical text always reads back; it is laid out for a reader, in wiped buffers.
  auto entrees = coffre::lire_dictionnaire(ouvert->texte.texte());
  if (!entrees) return refus(ErreurCommande::Interne, erreurs);
  const coffre::TexteClair json = coffre::texte_indente(*entrees);
  sortie << json.texte() << '\n' << std::flush;
  return 0;
}

int ligne_de_commande(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  return ligne_de_commande(arguments, STDIN_FILENO, std::cout, std::cerr);
}

}  // namespace zelmo::commandes
