// The two document commands: saving a document the interface built, and opening the last one with
// the desktop's associated application. Their failures are French sentences, not codes.
#include "commandes/registre.hpp"
#include "export/emplacement.hpp"
#include "export/nom_fichier.hpp"

namespace zelmo::commandes::commande {

namespace {

constexpr const char* phrase_pas_des_octets = "le contenu du fichier doit être transmis en octets";
constexpr const char* phrase_aucun_export = "aucun document n'a été exporté";

// The document's bytes: a raw body as it is, or a JSON array of integers from 0 to 255.
std::optional<std::vector<unsigned char>> octets_du_corps(Corps& corps) {
  if (corps.brut) return std::move(corps.octets);
  const Json valeur = Json::parse(corps.octets.begin(), corps.octets.end(), nullptr, false);
  if (!valeur.is_array()) return std::nullopt;
  std::vector<unsigned char> octets;
  octets.reserve(valeur.size());
  for (const Json& v : valeur) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 255)
      octets.push_back(static_cast<unsigned char>(v.get<std::uint64_t>()));
    else if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255)
      octets.push_back(static_cast<unsigned char>(v.get<std::int64_t>()));
    else
      return std::nullopt;
  }
  return octets;
}

}  // namespace

Reponse enregistrer_fichier(Services& s, Appel& appel) {
  auto octets = octets_du_corps(appel.corps);
  if (!octets) return Reponse::echec(phrase_pas_des_octets);
  const std::string nom = exportation::decoder_entete_nom_fichier(appel.corps.nom_fichier);
  const auto chemin = exportation::demander_emplacement(s.plateforme, nom, titre_document);
  if (!chemin) return Reponse::ok(false);
  if (auto r = depot::ecrire_fichier(*chemin, *octets, *s.systeme); !r)
    return Reponse::echec("écriture impossible : " + r.erreur().code.message());
  s.dernier_export.remplacer(*chemin);
  return Reponse::ok(true);
}

Reponse ouvrir_dernier_export(Services& s, Appel&) {
  const auto chemin = s.dernier_export.lire();  // copied; the lock is not held while opening
  if (!chemin) return Reponse::echec(phrase_aucun_export);
  if (auto erreur = s.plateforme.ouvrir_fichier(*chemin)) return Reponse::echec("ouverture impossible : " + *erreur);
  return Reponse::ok(nullptr);
}

}  // namespace zelmo::commandes::commande
