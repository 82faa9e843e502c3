// Reading a protected text from arbitrary bytes. Files whose costs would make one run last seconds
// are left out (the reader bounds them, but a fuzzer needs thousands of runs per second); the
// decoding and authentication paths stay reachable.
#include <cstddef>
#include <cstdint>

#include "coffre/coffre.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  auto lu = zelmo::coffre::analyser(texte);
  if (lu && (lu->derivation.memoire_kio > 256 || lu->derivation.iterations > 2 || lu->derivation.parallelisme > 2))
    return 0;
  (void)zelmo::coffre::lire_texte_protege(texte, "mot de passe du vecteur");
  return 0;
}
