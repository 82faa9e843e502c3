// The reader of any writer's JSON for secrets (decrypted entries, request bodies), on arbitrary
// bytes: it reads an object of texts exactly as nlohmann's parser does, except that it refuses
// what follows a NUL byte (nlohmann stops there), and the channel's general argument decoding
// answers as decoding through a DOM would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>
#include <map>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "coffre/lecteur_json.hpp"
#include "commandes/canal.hpp"

namespace {
using Json = nlohmann::json;

bool objet_de_textes(const Json& j) {
  if (!j.is_object()) return false;
  for (const auto& v : j)
    if (!v.is_string()) return false;
  return true;
}

// Nesting depth of a DOM, walked without recursion.
std::size_t profondeur(const Json& racine) {
  std::vector<std::pair<const Json*, std::size_t>> a_voir{{&racine, 0}};
  std::size_t plus_profond = 0;
  while (!a_voir.empty()) {
    auto [j, p] = a_voir.back();
    a_voir.pop_back();
    if (!j->is_structured()) continue;
    plus_profond = std::max(plus_profond, p + 1);
    for (const auto& e : *j) a_voir.push_back({&e, p + 1});
  }
  return plus_profond;
}

const zelmo::commandes::Commande& commande() {
  using namespace zelmo::commandes;
  static const Commande c{"c", {{"motDePasse", TypeArgument::Texte}, {"entrees", TypeArgument::DictionnaireTextes}},
                          Voie::Rapide, false, nullptr};
  return c;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace zelmo;
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  const bool nul = std::memchr(donnees, 0, taille) != nullptr;

  const Json dom = Json::parse(texte.begin(), texte.end(), nullptr, false);
  const bool selon_dom = !dom.is_discarded() && objet_de_textes(dom);
  const auto lu = coffre::lire_dictionnaire(texte);
  if (lu) {
    if (!selon_dom || nul) std::abort();
    std::map<std::string, std::string> a, b;
    for (const auto& [k, v] : *lu) a[std::string(k.data(), k.size())] = std::string(v.data(), v.size());
    for (const auto& [k, v] : dom.items()) b[k] = v.get<std::string>();
    if (a != b) std::abort();
    if (coffre::texte_canonique(*lu).texte() != dom.dump()) std::abort();
  } else if (selon_dom && !nul) {
    std::abort();
  }

  // The channel's general path against a DOM of the body.
  static commandes::Repartiteur repartiteur(1, 1, 1);
  const auto& c = commande();
  auto decode = repartiteur.decoder(c, commandes::Corps{std::vector<unsigned char>(donnees, donnees + taille), false, {}});
  const Json recu = taille == 0 ? Json::object() : dom;
  std::string attendu;
  Json arguments = Json::object();
  if (recu.is_discarded() || !recu.is_object()) {
    attendu = commandes::phrase_arguments_illisibles("c");
  } else {
    for (const auto& a : c.arguments) {
      auto it = recu.find(a.nom);
      if (it == recu.end()) {
        attendu = commandes::phrase_argument_manquant("c", a.nom);
        break;
      }
      const bool bon = a.type == commandes::TypeArgument::Texte ? it->is_string() : objet_de_textes(*it);
      if (!bon) {
        attendu = commandes::phrase_argument_mal_type("c", a.nom);
        break;
      }
      arguments[a.nom] = *it;
    }
  }
  if (auto* phrase = std::get_if<std::string>(&decode)) {
    // Refused here but taken by the DOM only when a NUL byte ended nlohmann's reading, or when an
    // unknown argument nests deeper than the bound (the DOM's root object is one more level).
    const bool ecart_permis = nul || (!recu.is_discarded() && profondeur(recu) > zelmo::coffre::profondeur_max_json);
    if (attendu.empty() ? !ecart_permis : *phrase != attendu && !ecart_permis) std::abort();
  } else {
    if (!attendu.empty() || std::get<commandes::Appel>(decode).arguments != arguments) std::abort();
  }
  return 0;
}
