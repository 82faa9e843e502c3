// The strict vault reader on arbitrary bytes: never crashes, never reads out of bounds, and
// agrees with the form check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "coffre/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  auto lu = zelmo::coffre::analyser(texte);
  if (static_cast<bool>(lu) != static_cast<bool>(zelmo::coffre::verifier_forme(texte))) std::abort();
  if (lu && (lu->derivation.memoire_kio > zelmo::coffre::memoire_kio_max ||
             lu->derivation.iterations > zelmo::coffre::iterations_max ||
             lu->derivation.parallelisme > zelmo::coffre::parallelisme_max))
    std::abort();
  return 0;
}
