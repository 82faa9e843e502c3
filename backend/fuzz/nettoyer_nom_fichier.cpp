// Cleaning proposed file names: never empty, valid UTF-8, at most 120 characters, none of the
// replaced characters left, no white space at either end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "export/nom_fichier.hpp"
#include "socle/unicode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view nom(reinterpret_cast<const char*>(donnees), taille);
  const std::string propre = zelmo::exportation::nettoyer_nom_fichier(nom);
  if (propre.empty() || !zelmo::unicode::utf8_valide(propre)) std::abort();
  const std::u32string c = zelmo::unicode::vers_utf32(propre);
  if (c.size() > zelmo::exportation::longueur_max_nom) std::abort();
  for (char32_t x : c)
    if (x < 0x20 || (x >= 0x7F && x <= 0x9F) || x == 0xFFFD || (x >= 0xFDD0 && x <= 0xFDEF) ||
        (x & 0xFFFE) == 0xFFFE || std::u32string_view(U"\"*/:<>?\\|").find(x) != std::u32string_view::npos)
      std::abort();
  if (zelmo::unicode::est_espace(c.front()) || zelmo::unicode::est_espace(c.back())) std::abort();
  return 0;
}
