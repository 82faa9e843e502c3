// Start-up benchmark mode, chosen by the environment variable ZELMO_BANC_DEMARRAGE and inert
// otherwise: without it nothing here is created and the page sees nothing of it. With it, a script
// injected at the document's start reports, through a message handler only this mode registers:
//   (any value)     the vault screen's password field focused ("champ <monotonic ns>"), then quits;
//   creation        creates a vault (password ZELMO_BANC_MOT_DE_PASSE), stores the entries of the
//                   JSON file ZELMO_BANC_ENTREES and closes the window once they are written;
//   deverrouillage  types the password on the unlock screen, submits it and reports the time from
//                   the submission to the workspace painted ("deverrouillage <ms>"), then quits.
// Each report is followed by "detail <json>": the page's own marks, for finding where time goes.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace zelmo::plateforme::banc_demarrage {

// The content manager to give the web view, or null when the mode is off (the variable is read
// here, once). `fermer` asks for the window's normal close sequence (the page saves first).
WebKitUserContentManager* preparer(GtkApplication* application, std::function<void()> fermer);

}  // namespace zelmo::plateforme::banc_demarrage
