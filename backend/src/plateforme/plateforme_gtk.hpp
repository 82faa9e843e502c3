// The desktop services on GTK: native file dialogs, the opener, the user's folders, restarting.
#pragma once
#include <gtk/gtk.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "socle/plateforme.hpp"

namespace zelmo::plateforme {

class PlateformeGtk final : public Plateforme {
 public:
  // `programme` and `arguments`: saved at start, for restarting the same program.
  PlateformeGtk(std::string programme, std::vector<std::string> arguments);

  void definir_fenetre(GtkWindow* fenetre) { fenetre_ = fenetre; }

  std::optional<std::filesystem::path> dialogue_enregistrement(const DemandeDialogue& demande) override;
  std::optional<std::filesystem::path> dialogue_ouverture(const DemandeDialogue& demande) override;
  std::optional<std::string> ouvrir_fichier(const std::filesystem::path& chemin) override;
  std::optional<std::filesystem::path> dossier_documents() override;

  // Opens an already-checked URL in the default browser; the platform's error text on failure.
  std::optional<std::string> ouvrir_url(const std::string& url);

  // Test seam (automation only): dialogs are answered from a file, one line per dialog: a path,
  // or "annuler". Each request is logged to the same path + ".journal".
  void activer_script_dialogues(std::filesystem::path script);

  // Starts a new copy of the program once this one has exited. The platform's error on failure.
  std::optional<std::string> preparer_redemarrage();

 private:
  std::optional<std::filesystem::path> dialogue(GtkFileChooserAction action, const DemandeDialogue& demande);
  std::optional<std::string> lancer_uri(const std::string& uri);
  std::optional<std::optional<std::filesystem::path>> reponse_scriptee(const char* genre, const DemandeDialogue& d);

  std::atomic<GtkWindow*> fenetre_{nullptr};
  std::string programme_;
  std::vector<std::string> arguments_;

  std::mutex mutex_script_;
  bool script_actif_ = false;
  std::deque<std::string> reponses_scriptees_;
  std::filesystem::path journal_script_;
};

}  // namespace zelmo::plateforme
