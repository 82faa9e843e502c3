// The readers that spare the entries a DOM, on arbitrary bytes: whatever they take, nlohmann's
// parser reads alike, and its dump gives back the canonical text they produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "coffre/canonique.hpp"

namespace {
using Json = nlohmann::json;

bool objet_de_textes(const Json& j) {
  if (!j.is_object()) return false;
  for (const auto& v : j)
    if (!v.is_string()) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  if (zelmo::coffre::est_canonique(texte)) {
    const Json lu = Json::parse(texte, nullptr, false);
    if (!objet_de_textes(lu) || lu.dump() != texte) std::abort();
  }
  zelmo::coffre::LecteurRapide l(texte);
  l.blancs();
  std::vector<zelmo::coffre::MembreBrut> membres;
  if (l.objet_de_textes(membres)) {
    l.blancs();
    if (l.fini()) {
      if (auto canonique = zelmo::coffre::canonique_depuis_membres(membres)) {
        const Json lu = Json::parse(texte, nullptr, false);
        if (!objet_de_textes(lu) || lu.dump() != canonique->texte()) std::abort();
      }
    }
  }
  return 0;
}
