#include "lib/lancer.hpp"

#include <gtk/gtk.h>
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
#include "configuration.hpp"
#include "depot/depot.hpp"
#include "lib/identite.hpp"
#include "maj/operations.hpp"
#include "plateforme/fil_principal.hpp"
#include "plateforme/plateforme_gtk.hpp"
#include "plateforme/shell.hpp"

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

}  // namespace

int lancer(const OptionsLancement& options, int argc, char** argv) {
  // The inspector server would listen on a TCP port: only an automation session may have it.
  if (!options.automatisation) {
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  const std::string programme = chemin_programme(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  if (!gtk_init_check(&argc, &argv)) {
    const char* affichage = g_getenv("WAYLAND_DISPLAY");
    if (!affichage) affichage = g_getenv("DISPLAY");
    std::cerr << message_echec << " : impossible d'ouvrir l'affichage"
              << (affichage ? std::string(" « ") + affichage + " »" : std::string(" (aucun affichage défini)")) << '\n';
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

  // 1. The application builder.
  GtkApplication* application = gtk_application_new(configuration::identifiant.data(), G_APPLICATION_NON_UNIQUE);
  if (!application) {
    std::cerr << message_echec << " : l'application GTK n'a pas pu être créée\n";
    return 1;
  }
  g_set_application_name(configuration::produit.data());

  // 2. Platform services: dialogs, the opener, process control, the updater.
  plateforme::PlateformeGtk services(programme, arguments);
  if (options.automatisation) {
    if (const char* script = g_getenv("ZELMO_TEST_DIALOGUES")) services.activer_script_dialogues(script);
  }
  maj::ServiceMiseAJour mise_a_jour(maj::reglages_configures(programme, options.automatisation, g_getenv));
  commandes::FichierLancement fichier_lancement(fichier ? std::optional(fichier->chemin) : std::nullopt);

  // 3. Shared states.
  commandes::Session session;
  commandes::DernierExport dernier_export;
  commandes::Services services_commandes{services, dernier_export, session};

  // 5. The command dispatcher, with the permitted platform operations.
  commandes::Repartiteur repartiteur(4, 4);
  commandes::enregistrer_commandes(repartiteur, services_commandes);

  plateforme::Shell shell(application, services, repartiteur, options.automatisation);
  shell.enregistrer_operations();
  maj::enregistrer_operations(repartiteur, mise_a_jour);
  commandes::enregistrer_fichier_lancement(repartiteur, session, fichier_lancement);

  // 4. Setup step: the title gets the product name and the version.
  shell.definir_etape_installation([](plateforme::Shell& s) {
    if (GtkWindow* fenetre = s.fenetre()) {
      const std::string titre = std::string(configuration::produit) + " " + std::string(identite::version());
      gtk_window_set_title(fenetre, titre.c_str());
    }
  });

  // 7–9. Build the window and run until it is gone. GTK already took its own arguments.
  char* argv_app[] = {argv[0], nullptr};
  const int statut = g_application_run(G_APPLICATION(application), 1, argv_app);

  // Release workers waiting on the main thread, then let running commands (a vault write) finish;
  // an update's download does not hold the closed program.
  plateforme::fermer_fil_principal();
  mise_a_jour.arreter();
  repartiteur.arreter();
  g_object_unref(application);
  return statut;
}

}  // namespace zelmo
