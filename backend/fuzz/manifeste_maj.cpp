// What a hostile release host controls, on arbitrary bytes: the manifest, the signature field and
// the signed comment. Never crashes; whatever is read respects what the updater relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "maj/manifeste.hpp"
#include "maj/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  if (auto m = zelmo::maj::lire_manifeste(texte)) {
    // A manifest is read only with a semantic version, which reads the same again.
    const auto v = zelmo::maj::lire_version(m->version);
    if (!v || zelmo::maj::comparer(*v, m->version_lue) != 0) std::abort();
  }
  if (auto s = zelmo::maj::lire_signature(texte)) {
    // A trusted comment never carries a line end (it is signed as one line).
    if (s->commentaire_de_confiance.find('\n') != std::string::npos) std::abort();
  }
  (void)zelmo::maj::lire_cle_publique(texte);
  (void)zelmo::maj::verifier_commentaire(texte, "0.3.1", "zelmo-linux-x86_64");
  return 0;
}
