// The strict vault reader on arbitrary bytes: never crashes, never reads out of bounds, agrees with
// the form check, and reads the form this program writes exactly as its general path does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coffre/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  auto lu = zelmo::coffre::analyser(texte);
  if (static_cast<bool>(lu) != static_cast<bool>(zelmo::coffre::verifier_forme(texte))) std::abort();
  // A leading blank changes nothing a reader may see, but keeps the text off the fast path for
  // the form this program writes: both paths must agree.
  const std::string decale = " " + std::string(texte);
  auto strict = zelmo::coffre::analyser(decale);
  if (static_cast<bool>(lu) != static_cast<bool>(strict)) std::abort();
  if (!lu && !(lu.erreur() == strict.erreur())) std::abort();
  if (lu && (!(lu->derivation == strict->derivation) || !(lu->acces == strict->acces) ||
             lu->contenu.nonce != strict->contenu.nonce || lu->contenu.donnees != strict->contenu.donnees))
    std::abort();
  if (lu && (lu->derivation.memoire_kio > zelmo::coffre::memoire_kio_max ||
             lu->derivation.iterations > zelmo::coffre::iterations_max ||
             lu->derivation.parallelisme > zelmo::coffre::parallelisme_max))
    std::abort();
  return 0;
}
