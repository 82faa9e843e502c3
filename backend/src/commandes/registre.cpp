#include "commandes/registre.hpp"

namespace zelmo::commandes {

void enregistrer_commandes(Repartiteur& repartiteur, Services& services) {
  using T = TypeArgument;
  struct Definition {
    const char* nom;
    std::vector<Argument> arguments;
    Voie voie;
    bool corps_brut;
    Reponse (*executer)(Services&, Appel&);
    const char* trop_volumineux = "";  // the answer to a body larger than the channel takes
  };
  // Every command that waits on the open-vault lock, a dialog or a derivation takes the long lane,
  // so that the quick lane never queues behind one of them. Opening a protected exchange file
  // derives a key at the costs its sender chose (up to 1 GiB and 20 passes) and takes no lock: it
  // has the derivation lane, one at a time, so that saves and state queries answer meanwhile.
  const Definition definitions[] = {
      {"etat_coffre", {}, Voie::Longue, false, commande::etat_coffre},
      {"creer_coffre", {{"motDePasse", T::Texte}}, Voie::Longue, false, commande::creer_coffre},
      {"ouvrir_coffre", {{"motDePasse", T::Texte}}, Voie::Longue, false, commande::ouvrir_coffre},
      {"ouvrir_coffre_par_secours", {{"codeSecours", T::Texte}, {"nouveauMotDePasse", T::Texte}}, Voie::Longue, false,
       commande::ouvrir_coffre_par_secours},
      {"lire_coffre", {}, Voie::Longue, false, commande::lire_coffre},
      {"enregistrer_coffre", {{"entrees", T::DictionnaireTextesCanonique}}, Voie::Longue, false, commande::enregistrer_coffre,
       "coffre-trop-volumineux"},
      {"changer_mot_de_passe", {{"ancienMotDePasse", T::Texte}, {"nouveauMotDePasse", T::Texte}}, Voie::Longue, false,
       commande::changer_mot_de_passe},
      {"exporter_coffre", {}, Voie::Longue, false, commande::exporter_coffre},
      {"installer_coffre", {}, Voie::Longue, false, commande::installer_coffre},
      {"ouvrir_fichier_echange", {}, Voie::Longue, false, commande::ouvrir_fichier_echange},
      {"enregistrer_fichier_protege", {{"nomPropose", T::Texte}, {"texte", T::Texte}, {"motDePasse", T::Texte}},
       Voie::Longue, false, commande::enregistrer_fichier_protege, "fichier-trop-volumineux"},
      {"dechiffrer_fichier_echange", {{"fichier", T::Texte}, {"motDePasse", T::Texte}}, Voie::Derivation, false,
       commande::dechiffrer_fichier_echange, "fichier-trop-volumineux"},
      {"enregistrer_fichier", {}, Voie::Longue, true, commande::enregistrer_fichier,
       "le contenu du fichier est trop volumineux"},
      {"ouvrir_dernier_export", {}, Voie::Longue, false, commande::ouvrir_dernier_export},
  };
  for (const auto& d : definitions) {
    auto executer = d.executer;
    repartiteur.enregistrer(
        {d.nom, d.arguments, d.voie, d.corps_brut, [&services, executer](Appel& appel) { return executer(services, appel); }});
    if (*d.trop_volumineux) repartiteur.refuser_corps_trop_volumineux(d.nom, d.trop_volumineux);
  }
}

}  // namespace zelmo::commandes
