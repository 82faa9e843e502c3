/* The platform's floor for the start-up benchmark: the smallest GTK + WebKitGTK program that opens
 * a window and loads one static page. It reports (CLOCK_MONOTONIC, ns) when the load finished
 * ("charge") and when the page's focused field is there ("champ"), the latter seen the same way as
 * in the program: a script injected at the document's start, polling the focus and posting to a
 * message handler. Quits on the second report. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char* script_page =
    "(() => {"
    "  let fini = false;"
    "  const essai = () => {"
    "    if (fini || !(document.activeElement && document.activeElement.matches('input'))) return;"
    "    fini = true;"
    "    clearInterval(minuterie);"
    "    window.webkit.messageHandlers.zelmoBanc.postMessage(JSON.stringify({ etape: 'champ', origine: performance.timeOrigin, marques: { champ: performance.now() } }));"
    "  };"
    "  const minuterie = setInterval(essai, 2);"
    "  document.addEventListener('focusin', essai, true);"
    "})();";

static long long instant(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void charge(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer application) {
  (void)vue;
  (void)application;
  if (evenement != WEBKIT_LOAD_FINISHED) return;
  fprintf(stderr, "charge %lld\n", instant());
  fflush(stderr);
}

static void recu(WebKitUserContentManager* contenu, WebKitJavascriptResult* resultat, gpointer application) {
  (void)contenu;
  const long long t = instant();
  char* texte = jsc_value_to_string(webkit_javascript_result_get_js_value(resultat));
  fprintf(stderr, "champ %lld\ndetail %s\n", t, texte ? texte : "");
  fflush(stderr);
  g_free(texte);
  g_application_quit(G_APPLICATION(application));
}

static void activer(GtkApplication* application, gpointer uri) {
  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(script_page, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(contenu, "zelmoBanc");
  g_signal_connect(contenu, "script-message-received::zelmoBanc", G_CALLBACK(recu), application);

  GtkWidget* fenetre = gtk_application_window_new(application);
  gtk_window_set_default_size(GTK_WINDOW(fenetre), 1280, 800);
  GtkWidget* vue = webkit_web_view_new_with_user_content_manager(contenu);
  g_object_unref(contenu);
  gtk_container_add(GTK_CONTAINER(fenetre), vue);
  g_signal_connect(vue, "load-changed", G_CALLBACK(charge), application);
  gtk_widget_show_all(fenetre);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), (const char*)uri);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage : plancher-webkit URI\n");
    return 2;
  }
  GtkApplication* application = gtk_application_new("org.example.plancher", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(activer), argv[1]);
  char* args[] = {argv[0], NULL};
  int statut = g_application_run(G_APPLICATION(application), 1, args);
  g_object_unref(application);
  return statut;
}
