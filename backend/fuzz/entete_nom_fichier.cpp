// Decoding the "x-nom-fichier" header: any value gives valid UTF-8, and plain ASCII without "%"
// comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "export/nom_fichier.hpp"
#include "socle/unicode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string entete(reinterpret_cast<const char*>(donnees), taille);
  const std::string nom = zelmo::exportation::decoder_entete_nom_fichier(entete);
  if (!zelmo::unicode::utf8_valide(nom)) std::abort();
  bool simple = true;
  for (unsigned char c : entete) simple = simple && c >= 0x20 && c <= 0x7E && c != '%';
  if (simple && nom != entete) std::abort();
  return 0;
}
