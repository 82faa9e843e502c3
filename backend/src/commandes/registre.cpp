#include "commandes/registre.hpp"

namespace zelmo::commandes {

void enregistrer_commandes(Repartiteur& repartiteur, Services& services) {
  (void)services;
  using T = TypeArgument;
  struct Definition {
    const char* nom;
    std::vector<Argument> arguments;
    Voie voie;
    bool corps_brut;
  };
  const Definition definitions[] = {
      {"etat_coffre", {}, Voie::Rapide, false},
      {"creer_coffre", {{"motDePasse", T::Texte}}, Voie::Longue, false},
      {"ouvrir_coffre", {{"motDePasse", T::Texte}}, Voie::Longue, false},
      {"ouvrir_coffre_par_secours", {{"codeSecours", T::Texte}, {"nouveauMotDePasse", T::Texte}}, Voie::Longue, false},
      {"lire_coffre", {}, Voie::Rapide, false},
      {"enregistrer_coffre", {{"entrees", T::DictionnaireTextes}}, Voie::Rapide, false},
      {"changer_mot_de_passe", {{"ancienMotDePasse", T::Texte}, {"nouveauMotDePasse", T::Texte}}, Voie::Longue, false},
      {"exporter_coffre", {}, Voie::Longue, false},
      {"installer_coffre", {}, Voie::Longue, false},
      {"ouvrir_fichier_echange", {}, Voie::Longue, false},
      {"enregistrer_fichier_protege", {{"nomPropose", T::Texte}, {"texte", T::Texte}, {"motDePasse", T::Texte}}, Voie::Longue, false},
      {"dechiffrer_fichier_echange", {{"fichier", T::Texte}, {"motDePasse", T::Texte}}, Voie::Longue, false},
      {"enregistrer_fichier", {}, Voie::Longue, true},
      {"ouvrir_dernier_export", {}, Voie::Longue, false},
  };
  for (const auto& d : definitions) {
    // Until the vault and document commands are built, each known name answers "interne".
    repartiteur.enregistrer({d.nom, d.arguments, d.voie, d.corps_brut, [](Appel&) { return Reponse::echec("interne"); }});
  }
}

}  // namespace zelmo::commandes
