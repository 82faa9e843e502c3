// Proposed file names: the cleaning applied before a save dialog suggests one, and the decoding of
// the percent-encoded "x-nom-fichier" header that carries it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace zelmo::exportation {

inline constexpr std::string_view nom_par_defaut = "export-zelmo";
inline constexpr std::size_t longueur_max_nom = 120;  // characters kept before cleaning

// First 120 characters; the nine punctuation characters " * / : < > ? \ |, the control
// characters (U+0000–U+001F, U+007F–U+009F), the replacement character U+FFFD and the
// non-characters (U+FDD0–U+FDEF, U+xxFFFE and U+xxFFFF in every plane) become "-"; white space,
// then dots, then white space trimmed at both ends. Never empty.
std::string nettoyer_nom_fichier(std::string_view nom);

// The header as sent. Missing, or holding a byte other than tab or 0x20–0x7E: the empty name.
// Otherwise "%" and two hexadecimal digits become that byte, anything else is kept as is, and the
// bytes are read as UTF-8 with U+FFFD for each ill-formed sequence.
std::string decoder_entete_nom_fichier(const std::optional<std::string>& entete);

}  // namespace zelmo::exportation
