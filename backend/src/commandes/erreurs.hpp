// The command errors the interface receives (codes and messages: commandes/codes_erreur.hpp, from
// config/zelmo.json), and the one place where failures of the vault, the data folder and the
// limited reader become them.
#pragma once
#include <array>
#include <string_view>

#include "coffre/format.hpp"
#include "commandes/codes_erreur.hpp"
#include "depot/depot.hpp"
#include "import/lecture.hpp"

namespace zelmo::commandes {

// Two codes say more than their names: CoffreTropVolumineux is a vault (a save, a transfer file)
// larger than every reader accepts; EmplacementOccupe, a folder or a link where a file of the vault
// must be.
std::string_view code(ErreurCommande erreur);
std::string_view message(ErreurCommande erreur);
const std::array<ErreurCommande, nombre_erreurs>& toutes_les_erreurs();

// A vault failure keeps its kind; a newer format's version number is not passed on to the page.
ErreurCommande depuis(const coffre::ErreurCoffre& erreur);
// A data-folder failure: "already exists" is a vault already present; an entry that is not a file
// where one of the vault's files must be, the place taken; every other error, the disk.
ErreurCommande depuis(const depot::ErreurFichier& erreur);
// A chosen file that could not be read: too large, not UTF-8 text, or the disk.
ErreurCommande depuis(const importation::ErreurLecture& erreur);

}  // namespace zelmo::commandes
