/*
 * Wraps GTK for the start-up code: environment cleanup, opening the display, the "already open"
 * dialog, and Application. Application's Etat holds the GtkApplication, the platform services and,
 * once executer runs, the Shell. creer must come after the display is open; executer builds the
 * shell, registers its operations, sets the title step, runs the loop and then closes the
 * main-thread channel.
 */
#include "plateforme/application.hpp"

#include <gtk/gtk.h>

#include "plateforme/fil_principal.hpp"
#include "plateforme/plateforme_gtk.hpp"
#include "plateforme/shell.hpp"
#include "socle/configuration.hpp"

namespace zelmo::plateforme {

void preparer_environnement(bool automatisation) {
  if (automatisation) return;
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

std::optional<std::string> ouvrir_affichage(int& argc, char**& argv) {
  // gtk_init_check returns true when the display opened. On failure the message names
  // WAYLAND_DISPLAY when it is set, else DISPLAY.
  if (gtk_init_check(&argc, &argv)) return std::nullopt;
  const char* affichage = g_getenv("WAYLAND_DISPLAY");
  if (!affichage) affichage = g_getenv("DISPLAY");
  return std::string("impossible d'ouvrir l'affichage") +
         (affichage ? std::string(" « ") + affichage + " »" : std::string(" (aucun affichage défini)"));
}

void afficher_deja_ouvert() {
  GtkWidget* message = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                              "ZELMO est déjà ouvert.");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(message), "%s",
                                           "Sa fenêtre est peut-être réduite ou sur un autre bureau.");
  gtk_window_set_title(GTK_WINDOW(message), "ZELMO");
  gtk_window_set_position(GTK_WINDOW(message), GTK_WIN_POS_CENTER);
  // gtk_dialog_run blocks in its own loop until the user answers; only then is the widget
  // destroyed.
  gtk_dialog_run(GTK_DIALOG(message));
  gtk_widget_destroy(message);
}

struct Application::Etat {
  Etat(GtkApplication* a, std::string programme, std::vector<std::string> arguments)
      : application(a), services(std::move(programme), std::move(arguments)) {}
  // The application goes first, as the program ends; the window's shell and the services after it.
  ~Etat() { g_object_unref(application); }
  Etat(const Etat&) = delete;
  Etat& operator=(const Etat&) = delete;

  GtkApplication* application;
  PlateformeGtk services;
  // Stays empty until executer, because the shell needs the dispatcher that only executer
  // receives.
  std::optional<Shell> shell;
};

Application::Application(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}
Application::~Application() = default;

std::unique_ptr<Application> Application::creer(std::string programme, std::vector<std::string> arguments) {
  // G_APPLICATION_NON_UNIQUE keeps GApplication from enforcing a single running instance by
  // itself.
  GtkApplication* application = gtk_application_new(configuration::identifiant.data(), G_APPLICATION_NON_UNIQUE);
  if (!application) return nullptr;
  g_set_application_name(configuration::produit.data());
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<Application>(
      new Application(std::make_unique<Etat>(application, std::move(programme), std::move(arguments))));
}

Plateforme& Application::services() { return etat_->services; }

void Application::activer_script_dialogues(const std::filesystem::path& script) {
  etat_->services.activer_script_dialogues(script);
}

int Application::executer(commandes::Repartiteur& repartiteur, bool automatisation, const std::string& titre,
                          char* argv0) {
  Etat& e = *etat_;
  Shell& shell = e.shell.emplace(e.application, e.services, repartiteur, automatisation);
  shell.enregistrer_operations();
  // Once the window exists, before the page loads and before any command.
  shell.definir_etape_installation([titre](Shell& s) {
    if (GtkWindow* fenetre = s.fenetre()) gtk_window_set_title(fenetre, titre.c_str());
  });

  // GTK already took its own options from the command line: the loop gets the program's name only.
  char* argv_app[] = {argv0, nullptr};
  const int statut = g_application_run(G_APPLICATION(e.application), 1, argv_app);
  fermer_fil_principal();
  return statut;
}

}  // namespace zelmo::plateforme
