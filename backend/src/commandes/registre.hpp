// The fourteen commands of the interface: names, arguments, lanes and implementations.
#pragma once
#include "commandes/canal.hpp"
#include "commandes/etats.hpp"
#include "lib/plateforme.hpp"

namespace zelmo::commandes {

// What the commands share: the platform services and the two shared states.
struct Services {
  Plateforme& plateforme;
  DernierExport& dernier_export;
};

// The exact command names, in the order of the interface's documentation.
inline constexpr const char* noms_commandes[] = {
    "etat_coffre",           "creer_coffre",          "ouvrir_coffre",
    "ouvrir_coffre_par_secours", "lire_coffre",       "enregistrer_coffre",
    "changer_mot_de_passe",  "exporter_coffre",       "installer_coffre",
    "ouvrir_fichier_echange", "enregistrer_fichier_protege", "dechiffrer_fichier_echange",
    "enregistrer_fichier",   "ouvrir_dernier_export",
};

void enregistrer_commandes(Repartiteur& repartiteur, Services& services);

}  // namespace zelmo::commandes
