/*
 * Provides the desktop services on GTK to worker threads: file dialogs, opening files or URLs, the
 * documents folder, and restarting. Every call that touches GTK goes through
 * attendre_sur_principal. That runs a launcher on the main thread and blocks the worker until the
 * launcher's callback answers, or returns nothing once the main loop has closed. When a script is
 * active, file dialogs are answered from its lines under mutex_script_ instead. Restarting forks a
 * child that waits on a pipe until this process has exited, then runs the saved program and
 * arguments again.
 */
#include "plateforme/plateforme_gtk.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "plateforme/fil_principal.hpp"

namespace zelmo::plateforme {
namespace {

// Deleter for an owned GError, so the error is freed on every return path.
struct LibererErreur {
  void operator()(GError* e) const { g_error_free(e); }
};

// Falls back to a fixed text when the error or its message is null.
std::string texte_erreur(GError* erreur) {
  return erreur && erreur->message ? erreur->message : "erreur inconnue";
}

}  // namespace

PlateformeGtk::PlateformeGtk(std::string programme, std::vector<std::string> arguments)
    : programme_(std::move(programme)), arguments_(std::move(arguments)) {}

// Lines are appended after any answers already queued. A script that cannot be opened adds none,
// so every later dialog is answered as cancelled while still being logged.
void PlateformeGtk::activer_script_dialogues(std::filesystem::path script) {
  std::lock_guard verrou(mutex_script_);
  std::ifstream f(script);
  for (std::string ligne; std::getline(f, ligne);) reponses_scriptees_.push_back(ligne);
  journal_script_ = script;
  journal_script_ += ".journal";
  script_actif_ = true;
}

// The result has three shapes. An empty outer value means there is no script and the real dialog
// is shown. An outer value holding an empty inner one means cancelled. A full value is the
// scripted path. Each request is logged as one tab-separated line: kind, proposed name, folder,
// "label|pattern" filter, title.
std::optional<std::optional<std::filesystem::path>> PlateformeGtk::reponse_scriptee(const char* genre,
                                                                                    const DemandeDialogue& d) {
  std::lock_guard verrou(mutex_script_);
  if (!script_actif_) return std::nullopt;
  std::ofstream(journal_script_, std::ios::app)
      << genre << '\t' << d.nom_propose << '\t' << (d.dossier ? d.dossier->string() : "") << '\t'
      << (d.filtre ? d.filtre->libelle + "|" + d.filtre->motif : "") << '\t' << d.titre << '\n';
  // Once the answers run out, every further dialog counts as cancelled.
  if (reponses_scriptees_.empty()) return std::optional<std::filesystem::path>{};
  std::string reponse = reponses_scriptees_.front();
  reponses_scriptees_.pop_front();
  if (reponse == "annuler") return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{std::filesystem::path(reponse)};
}

// Example: with a script whose next line is "annuler", a save request returns nullopt without
// touching GTK.
std::optional<std::filesystem::path> PlateformeGtk::dialogue(GtkFileChooserAction action, const DemandeDialogue& d) {
  if (auto scriptee = reponse_scriptee(action == GTK_FILE_CHOOSER_ACTION_SAVE ? "enregistrement" : "ouverture", d))
    return *scriptee;
  using Resultat = std::optional<std::filesystem::path>;
  // The request is captured by value because the lambda runs later on the main thread while this
  // worker waits.
  auto resultat = attendre_sur_principal<Resultat>([this, action, d](std::function<void(Resultat)> repondre) {
    const bool enregistrer = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    // fenetre_ is null before the window is built and after it is destroyed. The dialog then has
    // no parent.
    GtkFileChooserNative* dialogue =
        gtk_file_chooser_native_new(d.titre.empty() ? nullptr : d.titre.c_str(), fenetre_.load(), action,
                                    enregistrer ? "_Enregistrer" : "_Ouvrir", "_Annuler");
    auto* choix = GTK_FILE_CHOOSER(dialogue);
    if (enregistrer) {
      // Only when saving: GTK asks before replacing an existing file, and the proposed name fills
      // the name field.
      gtk_file_chooser_set_do_overwrite_confirmation(choix, TRUE);
      gtk_file_chooser_set_current_name(choix, d.nom_propose.c_str());
    }
    if (d.dossier) gtk_file_chooser_set_current_folder(choix, d.dossier->c_str());
    if (d.filtre) {
      GtkFileFilter* filtre = gtk_file_filter_new();
      gtk_file_filter_set_name(filtre, d.filtre->libelle.c_str());
      gtk_file_filter_add_pattern(filtre, d.filtre->motif.c_str());
      gtk_file_chooser_add_filter(choix, filtre);  // takes ownership of the floating filter
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialogue), TRUE);
    // The answer callback moves to the heap and is attached to the dialog. The response handler, a
    // captureless lambda usable as a plain function pointer, looks it up there. The callback is
    // deleted when the dialog is finalised.
    auto* rappel = new std::function<void(Resultat)>(std::move(repondre));
    g_object_set_data_full(G_OBJECT(dialogue), "zelmo-rappel", rappel,
                           [](gpointer p) { delete static_cast<std::function<void(Resultat)>*>(p); });
    g_signal_connect(dialogue, "response", G_CALLBACK(+[](GtkNativeDialog* dlg, gint reponse, gpointer) {
                       auto* r = static_cast<std::function<void(Resultat)>*>(
                           g_object_get_data(G_OBJECT(dlg), "zelmo-rappel"));
                       Resultat chemin;
                       if (reponse == GTK_RESPONSE_ACCEPT) {
                         // Only local files: a remote location chosen in the dialog has no path.
                         if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg))) {
                           chemin = std::filesystem::path(f);
                           g_free(f);
                         }
                       }
                       (*r)(std::move(chemin));
                       // Releases the reference gtk_file_chooser_native_new returned, after the
                       // answer has been given. Finalising the dialog then also deletes the
                       // attached callback.
                       g_object_unref(dlg);
                     }),
                     nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialogue));
  });
  // If the application closes while the dialog is open, the result is nothing, the same as a
  // cancellation.
  return resultat ? *resultat : std::nullopt;
}

std::optional<std::filesystem::path> PlateformeGtk::dialogue_enregistrement(const DemandeDialogue& demande) {
  return dialogue(GTK_FILE_CHOOSER_ACTION_SAVE, demande);
}

std::optional<std::filesystem::path> PlateformeGtk::dialogue_ouverture(const DemandeDialogue& demande) {
  return dialogue(GTK_FILE_CHOOSER_ACTION_OPEN, demande);
}

// Returns nullopt on success and an error text otherwise. The launch itself runs on the main
// thread.
std::optional<std::string> PlateformeGtk::lancer_uri(const std::string& uri) {
  auto resultat = attendre_sur_principal<std::optional<std::string>>(
      [uri](std::function<void(std::optional<std::string>)> repondre) {
        GError* erreur = nullptr;
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &erreur)) {
          repondre(std::nullopt);
        } else {
          std::unique_ptr<GError, LibererErreur> e(erreur);
          repondre(texte_erreur(erreur));
        }
      });
  // The main loop closed before answering. This is reported as an error rather than counted as
  // success.
  if (!resultat) return std::string("l'application se ferme");
  return *resultat;
}

std::optional<std::string> PlateformeGtk::ouvrir_fichier(const std::filesystem::path& chemin) {
  GError* erreur = nullptr;
  char* uri = g_filename_to_uri(chemin.c_str(), nullptr, &erreur);
  if (!uri) {
    std::unique_ptr<GError, LibererErreur> e(erreur);
    return texte_erreur(erreur);
  }
  std::string u = uri;
  g_free(uri);
  return lancer_uri(u);
}

std::optional<std::string> PlateformeGtk::ouvrir_url(const std::string& url) { return lancer_uri(url); }

std::optional<std::filesystem::path> PlateformeGtk::dossier_documents() {
  // Null when GLib knows no documents folder for the user.
  const char* dossier = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!dossier) return std::nullopt;
  return std::filesystem::path(dossier);
}

std::optional<std::string> PlateformeGtk::preparer_redemarrage() {
  // A child waits until this process has fully exited (the pipe's write end closes with it),
  // then starts the program again: the new copy finds no running instance and no stale file.
  std::vector<char*> argv;
  // argv is built before fork so the child only needs async-signal-safe calls. Its pointers point
  // into programme_ and arguments_.
  argv.push_back(programme_.data());
  for (auto& a : arguments_) argv.push_back(a.data());
  argv.push_back(nullptr);
  int tube[2];
  // O_CLOEXEC keeps both ends out of any program this process later executes. The copy of the read
  // end that the child needs is moved to descriptor 3, which does not carry the flag.
  if (pipe2(tube, O_CLOEXEC) != 0) return std::string(std::strerror(errno));
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(tube[0]);
    close(tube[1]);
    return std::string(std::strerror(e));
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls.
    close(tube[1]);
    // Putting the read end on descriptor 3 lets every inherited descriptor from 4 up be closed, so
    // the child keeps none of the parent's files or sockets.
    if (dup2(tube[0], 3) < 0) _exit(127);
    syscall(SYS_close_range, 4U, ~0U, 0U);
    char octet;
    // read returns 0 only once every write end is closed. The child closed its own, so this means
    // the parent has exited. A read error also ends the wait.
    while (read(3, &octet, 1) > 0) {
    }
    close(3);
    // The saved program path is used as given, with no PATH search. If execv fails, the child
    // exits with 127.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent keeps only the write end and never writes to it.
  close(tube[0]);
  // The write end stays open (close-on-exec) until this process ends.
  return std::nullopt;
}

}  // namespace zelmo::plateforme
