// The fourteen commands of the interface: names, arguments, lanes and implementations.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "coffre/coffre.hpp"
#include "commandes/canal.hpp"
#include "commandes/etats.hpp"
#include "depot/depot.hpp"
#include "socle/plateforme.hpp"

namespace zelmo::commandes {

// What the commands share: the platform services, the two shared states, and the few things that
// tests replace (the data folder, the random source, the costs of new vaults, the clock).
struct Services {
  Plateforme& plateforme;
  DernierExport& dernier_export;
  Session& session;
  std::function<std::optional<std::filesystem::path>()> dossier_donnees = [] { return depot::dossier_donnees(); };
  coffre::SourceAleatoire* aleatoire = &coffre::source_systeme();
  // Costs of every vault and protected file this program creates.
  coffre::ParametresDerivation couts = coffre::couts_par_defaut;
  std::function<std::chrono::system_clock::time_point()> horloge = [] { return std::chrono::system_clock::now(); };
  std::ostream* erreurs = &std::cerr;  // where a failed daily backup, or a folder not synced, is reported
  const depot::Systeme* systeme = &depot::systeme_reel();
};

// The exact command names, in the order of the interface's documentation.
inline constexpr const char* noms_commandes[] = {
    "etat_coffre",           "creer_coffre",          "ouvrir_coffre",
    "ouvrir_coffre_par_secours", "lire_coffre",       "enregistrer_coffre",
    "changer_mot_de_passe",  "exporter_coffre",       "installer_coffre",
    "ouvrir_fichier_echange", "enregistrer_fichier_protege", "dechiffrer_fichier_echange",
    "enregistrer_fichier",   "ouvrir_dernier_export",
};

// Proposed name of the transfer file, and the filters of the two open dialogs.
inline constexpr const char* nom_transfert = "mes-donnees-zelmo.zelmo";
inline const FiltreFichiers filtre_transfert{"Fichier de transfert ZELMO", "*.zelmo"};
inline const FiltreFichiers filtre_echange{"Fichier d'échange ZELMO", "*.zelmo"};
// Titles of the native dialogs, one per purpose.
inline constexpr const char* titre_document = "Enregistrer le document";
inline constexpr const char* titre_export = "Enregistrer le fichier de transfert";
inline constexpr const char* titre_echange_protege = "Enregistrer le fichier d'échange protégé";
inline constexpr const char* titre_installation = "Ouvrir un fichier de transfert ZELMO";
inline constexpr const char* titre_ouverture_echange = "Ouvrir un fichier d'échange ZELMO";

// The commands themselves, callable directly (tests) or through the dispatcher.
namespace commande {
Reponse etat_coffre(Services& s, Appel& appel);
Reponse creer_coffre(Services& s, Appel& appel);
Reponse ouvrir_coffre(Services& s, Appel& appel);
Reponse ouvrir_coffre_par_secours(Services& s, Appel& appel);
Reponse lire_coffre(Services& s, Appel& appel);
Reponse enregistrer_coffre(Services& s, Appel& appel);
Reponse changer_mot_de_passe(Services& s, Appel& appel);
Reponse exporter_coffre(Services& s, Appel& appel);
Reponse installer_coffre(Services& s, Appel& appel);
Reponse ouvrir_fichier_echange(Services& s, Appel& appel);
Reponse enregistrer_fichier_protege(Services& s, Appel& appel);
Reponse dechiffrer_fichier_echange(Services& s, Appel& appel);
Reponse enregistrer_fichier(Services& s, Appel& appel);
Reponse ouvrir_dernier_export(Services& s, Appel& appel);
}  // namespace commande

void enregistrer_commandes(Repartiteur& repartiteur, Services& services);

}  // namespace zelmo::commandes
