/*
 * Reads the release manifest strictly. A parse callback tracks the nesting depth and the keys seen
 * in each open object, so duplicate members and deep nesting are refused before any field is read.
 * The required and optional text members are then extracted, and each platform entry is copied
 * into the map. plateforme_courante chooses the platform key at compile time from the target's
 * architecture macros.
 */
#include "maj/manifeste.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace zelmo::maj {
namespace {

using Json = nlohmann::json;
using Erreur = std::string;
// Nesting beyond this depth is only recorded as a refusal. Parsing still runs to the end, and the
// error is returned afterwards.
constexpr int profondeur_max = 16;

// An absent optional member yields an empty string, so an absent member and an explicit "" cannot
// be told apart. A present member of any non-string JSON type is an error even when it is not
// required.
Resultat<std::string, std::string> texte_membre(const Json& objet, const char* nom, bool requis) {
  const auto it = objet.find(nom);
  if (it == objet.end()) {
    if (requis) return Echec{Erreur(std::string("manifeste : « ") + nom + " » manque")};
    return std::string();
  }
  if (!it->is_string()) return Echec{Erreur(std::string("manifeste : « ") + nom + " » n'est pas un texte")};
  return it->get<std::string>();
}

}  // namespace

// The first matching architecture macro decides. A build for any other architecture gets
// "linux-inconnue", which the service then looks up like any other key.
std::string_view plateforme_courante() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-inconnue";
#endif
}

Resultat<Manifeste, std::string> lire_manifeste(std::string_view texte) {
  // The check is on the raw size before parsing, so an oversized body costs no parse work.
  if (texte.size() > taille_max_manifeste) return Echec{Erreur("manifeste trop volumineux")};
  // Duplicate members and excessive nesting are found while parsing; nlohmann keeps the last
  // duplicate silently otherwise.
  std::vector<std::set<std::string>> cles;
  // Only the first refusal is kept, because each assignment is guarded by refus.empty().
  std::string refus;
  // The callback returns true in every case, so nothing is dropped from the tree; refusals leave
  // the parser through refus. cles holds one key set per open object, so a key is compared only
  // with its own siblings: {"a":{"a":1}} is accepted, while {"a":1,"a":2} is refused.
  const Json::parser_callback_t surveiller = [&](int profondeur, Json::parse_event_t evenement, Json& valeur) {
    if (profondeur > profondeur_max && refus.empty()) refus = "manifeste : imbrication trop profonde";
    switch (evenement) {
      case Json::parse_event_t::object_start: cles.emplace_back(); break;
      case Json::parse_event_t::object_end:
        if (!cles.empty()) cles.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!cles.empty() && !cles.back().insert(valeur.get<std::string>()).second && refus.empty())
          refus = "manifeste : le membre « " + valeur.get<std::string>() + " » figure deux fois";
        break;
      default: break;
    }
    return true;
  };
  // With exceptions off, any syntax error, including text after the object, gives a discarded
  // value instead of throwing.
  Json racine = Json::parse(texte.begin(), texte.end(), surveiller, /*allow_exceptions=*/false);
  if (racine.is_discarded()) return Echec{Erreur("manifeste illisible : ce n'est pas du JSON valide")};
  // Validity is tested first: a refusal is reported only for text that parsed completely.
  if (!refus.empty()) return Echec{refus};
  if (!racine.is_object()) return Echec{Erreur("manifeste : un objet JSON est attendu")};

  Manifeste m;
  auto version = texte_membre(racine, "version", true);
  if (!version) return Echec{version.erreur()};
  m.version = *version;
  // The text is kept as written and also parsed. Comparisons use version_lue, while messages quote
  // the original.
  auto lue = lire_version(m.version);
  if (!lue) return Echec{Erreur("manifeste : « " + m.version + " » n'est pas un numéro de version")};
  m.version_lue = std::move(*lue);
  auto notes = texte_membre(racine, "notes", false);
  if (!notes) return Echec{notes.erreur()};
  m.notes = *notes;
  auto date = texte_membre(racine, "pub_date", false);
  if (!date) return Echec{date.erreur()};
  m.date = *date;

  const auto plateformes = racine.find("platforms");
  if (plateformes == racine.end()) return Echec{Erreur("manifeste : « platforms » manque")};
  if (!plateformes->is_object()) return Echec{Erreur("manifeste : « platforms » n'est pas un objet")};
  // One malformed entry rejects the whole manifest, even when it belongs to another platform.
  // Members of an entry other than url and signature are ignored.
  for (const auto& [nom, entree] : plateformes->items()) {
    if (!entree.is_object()) return Echec{Erreur("manifeste : l'entrée « " + nom + " » n'est pas un objet")};
    auto url = texte_membre(entree, "url", true);
    if (!url) return Echec{url.erreur()};
    auto signature = texte_membre(entree, "signature", true);
    if (!signature) return Echec{signature.erreur()};
    // Keys are already unique here, since duplicates were refused while parsing, so emplace never
    // silently drops an entry.
    m.plateformes.emplace(nom, PaquetPlateforme{*url, *signature});
  }
  return m;
}

}  // namespace zelmo::maj
