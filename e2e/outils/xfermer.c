/* Test tool: asks a window to close the way a window manager does (WM_DELETE_WINDOW), by title. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Depth-first search from w for the first window whose name equals titre exactly. It returns 0
   when no window matches. */
static Window chercher(Display* d, Window w, const char* titre) {
  char* nom = NULL;
  if (XFetchName(d, w, &nom) && nom) {
    int egal = strcmp(nom, titre) == 0;
    XFree(nom);
    if (egal) return w;
  }
  Window racine, parent, *enfants = NULL;
  unsigned int n = 0;
  Window trouve = 0;
  if (XQueryTree(d, w, &racine, &parent, &enfants, &n)) {
    /* The loop stops at the first match found in any subtree. */
    for (unsigned int i = 0; i < n && !trouve; ++i) trouve = chercher(d, enfants[i], titre);
    if (enfants) XFree(enfants);
  }
  return trouve;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage : xfermer TITRE\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xfermer : affichage introuvable\n");
    return 1;
  }
  Window w = chercher(d, DefaultRootWindow(d), argv[1]);
  if (!w) {
    fprintf(stderr, "xfermer : fenêtre « %s » introuvable\n", argv[1]);
    return 1;
  }
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  /* A format-32 WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is the window-manager close
     request. The client decides how to handle it. */
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  /* Flushing pushes the queued event out before the display connection closes. */
  XFlush(d);
  XCloseDisplay(d);
  return 0;
}
