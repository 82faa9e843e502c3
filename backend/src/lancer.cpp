#include "lancer.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commandes/canal.hpp"
#include "commandes/etats.hpp"
#include "commandes/fichier_lancement.hpp"
#include "commandes/registre.hpp"
#include "depot/depot.hpp"
#include "maj/operations.hpp"
#include "plateforme/application.hpp"
#include "socle/configuration.hpp"
#include "socle/identite.hpp"

namespace zelmo {
namespace {

constexpr const char* message_echec = "impossible de démarrer l'application ZELMO";

// The program's own path, resolved once at start (an update may replace the file later).
std::string chemin_programme(const char* argv0) {
  char tampon[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", tampon, sizeof tampon - 1);
  if (n > 0) return std::string(tampon, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "zelmo";
}

const char* variable(const char* nom) { return std::getenv(nom); }

}  // namespace

int lancer(const OptionsLancement& options, int argc, char** argv) {
  plateforme::preparer_environnement(options.automatisation);
  const std::string programme = chemin_programme(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  if (auto refus = plateforme::ouvrir_affichage(argc, argv)) {
    std::cerr << message_echec << " : " << *refus << '\n';
    return 1;
  }
  // An exchange file to receive (a double click on it). A restart does not receive it again.
  const auto fichier = commandes::fichier_en_argument(argc, argv);
  if (fichier) {
    if (auto it = std::find(arguments.begin(), arguments.end(), fichier->texte); it != arguments.end())
      arguments.erase(it);
  }

  // One running copy per data folder: two would each write their whole map over the other's.
  // Taken before anything else touches the folder, held until this function returns (after the
  // last command has finished, before the process ends: a restart's new copy finds it free).
  std::optional<depot::VerrouDossier> verrou;
  if (const auto dossier = depot::dossier_donnees()) {
    auto pris = depot::verrouiller(*dossier);
    if (pris) {
      verrou.emplace(std::move(*pris));
    } else if (pris.erreur().deja_verrouille()) {
      // Not a failure: the program the user asked for is running. Status 0, nothing touched.
      std::cerr << pris.erreur().texte << '\n';
      plateforme::afficher_deja_ouvert();
      return 0;
    } else {
      // A lock that cannot be taken (a file system without locks…) must not keep the teacher out.
      std::cerr << "verrou du dossier de données impossible : " << pris.erreur().texte << '\n';
    }
  }

  // The desktop first: the commands' services (dialogs, opener, restart) are the application's.
  auto application = plateforme::Application::creer(programme, arguments);
  if (!application) {
    std::cerr << message_echec << " : l'application GTK n'a pas pu être créée\n";
    return 1;
  }
  if (options.automatisation) {
    if (const char* script = variable("ZELMO_TEST_DIALOGUES")) application->activer_script_dialogues(script);
  }
  maj::ServiceMiseAJour mise_a_jour(maj::reglages_configures(programme, options.automatisation, variable));
  commandes::FichierLancement fichier_lancement(fichier ? std::optional(fichier->chemin) : std::nullopt);

  // The two states the commands share, created once for the program's life.
  commandes::Session session;
  commandes::DernierExport dernier_export;
  commandes::Services services_commandes{application->services(), dernier_export, session};

  // Every name the page may call is registered before the window exists: the vault and document
  // commands, the updater's and the launch file's operations here, the window's own in executer.
  commandes::Repartiteur repartiteur(4, 4);
  commandes::enregistrer_commandes(repartiteur, services_commandes);
  maj::enregistrer_operations(repartiteur, mise_a_jour);
  commandes::enregistrer_fichier_lancement(repartiteur, session, fichier_lancement);

  // The window's title carries the product name and the running version.
  const std::string titre = std::string(configuration::produit) + " " + std::string(identite::version());
  const int statut = application->executer(repartiteur, options.automatisation, titre, argv[0]);

  // Running commands (a vault write) finish before the program ends; an update's download does
  // not hold the closed program.
  mise_a_jour.arreter();
  repartiteur.arreter();
  return statut;
}

}  // namespace zelmo
