// "zelmo coffre verifier FICHIER" and "zelmo coffre lire FICHIER": reading a vault or protected
// file without the application. Never writes anything.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace zelmo::commandes {

// argv starts at "coffre". Exit status: 0 done, 1 the file is refused (its French message on the
// error stream), 2 wrong usage.
int ligne_de_commande(int argc, char** argv);

// The same with explicit streams: the password is read from `fd_entree` (without echo when it is
// a terminal).
int ligne_de_commande(const std::vector<std::string>& arguments, int fd_entree, std::ostream& sortie,
                      std::ostream& erreurs);

}  // namespace zelmo::commandes
