// The command errors the interface receives (a kebab-case code), their French messages, and the
// one place where failures of the vault, the data folder and the limited reader become them.
#pragma once
#include <array>
#include <string_view>

#include "coffre/format.hpp"
#include "depot/depot.hpp"
#include "import/lecture.hpp"

namespace zelmo::commandes {

// Declaration order is the interface's order of known codes. The last two came after the first ten
// and follow them, so that every earlier code keeps its place.
enum class ErreurCommande {
  MotDePasseTropCourt,
  AccesRefuse,
  FichierIllisible,
  VersionInconnue,
  CoffreDejaPresent,
  CoffreAbsent,
  CoffreVerrouille,
  DisqueInaccessible,
  FichierTropVolumineux,
  Interne,
  CoffreTropVolumineux,  // a vault (a save, a transfer file) larger than every reader accepts
  EmplacementOccupe,     // a folder or a link where a file of the vault must be
};
inline constexpr std::size_t nombre_erreurs = 12;

std::string_view code(ErreurCommande erreur);
std::string_view message(ErreurCommande erreur);
const std::array<ErreurCommande, nombre_erreurs>& toutes_les_erreurs();

// Class V: one to one (the version number is not transmitted).
ErreurCommande depuis(const coffre::ErreurCoffre& erreur);
// Class F: "already exists" is a vault already present; an entry that is not a file where one of
// the vault's files must be, the place taken; every other error, the disk.
ErreurCommande depuis(const depot::ErreurFichier& erreur);
// Class L: too large, not UTF-8 text, or the disk.
ErreurCommande depuis(const importation::ErreurLecture& erreur);

}  // namespace zelmo::commandes
