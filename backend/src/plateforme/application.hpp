// The program's life on the desktop, offered to the start-up wiring without a GTK type in sight:
// opening the display, the application and its one window, the main loop.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commandes/canal.hpp"
#include "socle/plateforme.hpp"

namespace zelmo::plateforme {

// Before anything of WebKit starts: outside automation, the inspector's server variables are
// removed (the server would listen on a TCP port).
void preparer_environnement(bool automatisation);

// Opens the display; GTK takes its own options out of argc and argv. Nothing when it opened, else
// the reason in French ("impossible d'ouvrir l'affichage « :0 »").
std::optional<std::string> ouvrir_affichage(int& argc, char**& argv);

// A second launch on a data folder already in use: a short message, shown until dismissed.
void afficher_deja_ouvert();

class Application {
 public:
  // Needs the open display. `programme` and `arguments`: kept for restarting the same program.
  // Nothing when GTK cannot create the application.
  static std::unique_ptr<Application> creer(std::string programme, std::vector<std::string> arguments);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The desktop services the commands use: dialogs, the opener, the user's folders.
  Plateforme& services();
  // Test seam (automation only): dialogs answered from a script file, one line per dialog.
  void activer_script_dialogues(const std::filesystem::path& script);

  // Builds the window on the command channel (registering the platform operations on
  // `repartiteur`), gives it `titre` once it exists, and runs until it is gone; workers still
  // waiting on the main thread are then released. Returns the main loop's exit status.
  int executer(commandes::Repartiteur& repartiteur, bool automatisation, const std::string& titre, char* argv0);

 private:
  struct Etat;
  explicit Application(std::unique_ptr<Etat> etat);
  std::unique_ptr<Etat> etat_;
};

}  // namespace zelmo::plateforme
