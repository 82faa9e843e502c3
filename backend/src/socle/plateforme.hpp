// What the core asks of the desktop: native dialogs, the opener, platform folders.
// Implemented with GTK in plateforme/, faked in tests. Every call may come from a worker thread;
// the implementation runs the dialog on the main thread and blocks the caller until it closes.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace zelmo {

struct FiltreFichiers {
  std::string libelle;   // shown in the dialog
  std::string motif;     // e.g. "*.zelmo"
};

struct DemandeDialogue {
  std::string nom_propose;                          // save dialogs: the suggested file name
  std::optional<std::filesystem::path> dossier;     // starting folder, when known
  std::optional<FiltreFichiers> filtre;             // open dialogs: the one filter
  std::string titre;                                // the dialog's title, in French
};

class Plateforme {
 public:
  virtual ~Plateforme() = default;
  // The chosen local path, or nothing when the user dismissed the dialog.
  virtual std::optional<std::filesystem::path> dialogue_enregistrement(const DemandeDialogue& demande) = 0;
  virtual std::optional<std::filesystem::path> dialogue_ouverture(const DemandeDialogue& demande) = 0;
  // Opens a file with its associated application; the platform's error text on refusal.
  virtual std::optional<std::string> ouvrir_fichier(const std::filesystem::path& chemin) = 0;
  // The user's Documents folder, when the platform can name it.
  virtual std::optional<std::filesystem::path> dossier_documents() = 0;
};

}  // namespace zelmo
