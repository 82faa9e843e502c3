/* The platform's floor for the start-up benchmark: the smallest GTK + WebKitGTK program that opens
 * a window and loads one static page, then reports when the load finished (CLOCK_MONOTONIC, ns). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void charge(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer application) {
  (void)vue;
  if (evenement != WEBKIT_LOAD_FINISHED) return;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  fprintf(stderr, "charge %lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
  fflush(stderr);
  g_application_quit(G_APPLICATION(application));
}

static void activer(GtkApplication* application, gpointer uri) {
  GtkWidget* fenetre = gtk_application_window_new(application);
  gtk_window_set_default_size(GTK_WINDOW(fenetre), 1280, 800);
  GtkWidget* vue = webkit_web_view_new();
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
