/*
 * Builds and runs the program's single window: a WebKit view in an ephemeral context that loads
 * the page from the program's own URI scheme. Every request for that scheme reaches servir.
 * Requests on the command channel are checked and handed to the Repartiteur with a body reader
 * that runs on a worker thread, and their answer is posted back to the main thread to finish the
 * request. All other requests are served from the embedded resources. Closing is negotiated with
 * the page. While the page listens, a close request becomes a page event, and the page later
 * destroys the window through the plateforme.fenetre_detruire command.
 */
#include "plateforme/shell.hpp"

#include <libsoup/soup.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <string>

#include "page/ouvreur.hpp"
#include "page/ressources.hpp"
#include "plateforme/banc_demarrage.hpp"
#include "plateforme/fil_principal.hpp"
#include "socle/configuration.hpp"
#include "socle/identite.hpp"

namespace zelmo::plateforme {
namespace {

using commandes::Json;
using commandes::Reponse;

// A second close request this long after an unanswered first one closes the window anyway, so a
// hung page cannot keep it open forever. Writes already running still finish before exit.
constexpr gint64 delai_fermeture_forcee_us = 10 * G_USEC_PER_SEC;

// Finishes a scheme request with an owned copy of the body. The headers repeat the type and forbid
// caching and MIME sniffing, and a Content-Security-Policy is added when one is given.
void repondre_http(WebKitURISchemeRequest* requete, guint statut, std::string corps, const char* type,
                   const char* politique = nullptr) {
  // The string stays on the heap so the GBytes can point into it without copying. The free
  // function wipes and deletes it when the last reference goes.
  auto* texte = new std::string(std::move(corps));
  // Replies may carry the vault's decrypted entries: wiped once the web view has taken them.
  GBytes* octets = g_bytes_new_with_free_func(texte->data(), texte->size(),
                                              [](gpointer p) {
                                                auto* t = static_cast<std::string*>(p);
                                                sodium_memzero(t->data(), t->size());
                                                delete t;
                                              },
                                              texte);
  GInputStream* flux = g_memory_input_stream_new_from_bytes(octets);
  WebKitURISchemeResponse* reponse = webkit_uri_scheme_response_new(flux, static_cast<gint64>(g_bytes_get_size(octets)));
  webkit_uri_scheme_response_set_status(reponse, statut, nullptr);
  webkit_uri_scheme_response_set_content_type(reponse, type);
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Once headers are given, the response's own content type is not sent: repeat it here.
  soup_message_headers_append(entetes, "Content-Type", type);
  soup_message_headers_append(entetes, "Cache-Control", "no-store");
  soup_message_headers_append(entetes, "X-Content-Type-Options", "nosniff");
  if (politique) soup_message_headers_append(entetes, "Content-Security-Policy", politique);
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  // Releases the references this function created, after the request has been finished.
  g_object_unref(reponse);
  g_object_unref(flux);
  g_bytes_unref(octets);
}

void repondre_json(WebKitURISchemeRequest* requete, guint statut, const Json& valeur) {
  // Indent -1 keeps the output on one line, and ensure_ascii false leaves non-ASCII characters
  // unescaped. With the replace handler, invalid UTF-8 in a string becomes U+FFFD instead of
  // throwing.
  repondre_http(requete, statut, valeur.dump(-1, ' ', false, Json::error_handler_t::replace),
                "application/json; charset=utf-8");
}

std::string entete(SoupMessageHeaders* entetes, const char* nom) {
  // A missing header, or a missing header set, gives an empty string. Checks such as != "1"
  // therefore reject both.
  const char* v = entetes ? soup_message_headers_get_one(entetes, nom) : nullptr;
  return v ? v : "";
}

// Reads a request body to its end on a worker thread; short reads happen.
std::vector<unsigned char> lire_flux(GInputStream* flux) {
  std::vector<unsigned char> octets;
  // A request without a body stream gives an empty body.
  if (!flux) return octets;
  // A 64 KiB stack buffer is filled by each read. The loop ends only when a read returns 0.
  unsigned char tampon[64 * 1024];
  for (;;) {
    GError* erreur = nullptr;
    const gssize lu = g_input_stream_read(flux, tampon, sizeof tampon, nullptr, &erreur);
    if (lu < 0) {
      g_clear_error(&erreur);
      throw std::runtime_error("lecture du corps de la requête impossible");
    }
    if (lu == 0) break;
    // Checked before appending, so the buffer never holds more than taille_max_corps. A body even
    // one byte over throws CorpsTropVolumineux.
    if (octets.size() + static_cast<std::size_t>(lu) > commandes::taille_max_corps)
      throw commandes::CorpsTropVolumineux();
    octets.insert(octets.end(), tampon, tampon + lu);
  }
  return octets;
}

bool meme_origine(const char* uri) {
  if (!uri) return false;
  // Requiring the trailing "/" rejects a URI that only starts with the origin text and continues
  // with other characters, for example origine followed by "x/index.html".
  const std::string prefixe = std::string(origine) + "/";
  return std::strncmp(uri, prefixe.c_str(), prefixe.size()) == 0;
}

}  // namespace

Shell::Shell(GtkApplication* application, PlateformeGtk& plateforme, commandes::Repartiteur& repartiteur,
             bool automatisation)
    : application_(application), plateforme_(plateforme), repartiteur_(repartiteur), automatisation_(automatisation) {
  // Only activate is connected here. The window is built on the first activation.
  g_signal_connect(application_, "activate", G_CALLBACK(sur_activation), this);
}

const char* Shell::libelle() const { return configuration::libelle_fenetre.data(); }

void Shell::sur_activation(GtkApplication*, gpointer moi) {
  auto* shell = static_cast<Shell*>(moi);
  // Later activations, for example a second launch handed to this instance, just raise the
  // existing window.
  if (shell->fenetre_) {  // one window for the program's whole life
    gtk_window_present(shell->fenetre_);
    return;
  }
  shell->construire_fenetre();
}

void Shell::construire_fenetre() {
  // Ephemeral: WebKit persists nothing of this context to disk.
  WebKitWebContext* contexte = webkit_web_context_new_ephemeral();
  // Nothing the page shows is cached on disk: documents may hold students' data.
  webkit_web_context_set_cache_model(contexte, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
  // Secure and CORS-enabled on the custom scheme, so the page is treated as a secure origin and
  // its cross-origin-checked requests to the same scheme are allowed.
  webkit_security_manager_register_uri_scheme_as_secure(securite, schema);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, schema);
  // Every request for the scheme, page resources and commands alike, goes to servir.
  webkit_web_context_register_uri_scheme(
      contexte, schema, [](WebKitURISchemeRequest* r, gpointer moi) { static_cast<Shell*>(moi)->servir(r); }, this,
      nullptr);

  if (automatisation_) {
    // Only when automation is enabled: a WebDriver session gets the program's name and version,
    // and it drives the existing view instead of creating one.
    webkit_web_context_set_automation_allowed(contexte, TRUE);
    g_signal_connect(contexte, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer moi) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "zelmo");
                       webkit_application_info_set_version(info, configuration::version_majeure,
                                                           configuration::version_mineure,
                                                           configuration::version_corrective);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer m) -> WebKitWebView* {
                                          // Returns the one view already built; the session never
                                          // gets a second one.
                                          return static_cast<Shell*>(m)->vue_;
                                        }),
                                        moi);
                     }),
                     this);
  }

  WebKitSettings* reglages = webkit_settings_new();
#ifdef ZELMO_DEVELOPPEMENT
  webkit_settings_set_enable_developer_extras(reglages, TRUE);
#else
  webkit_settings_set_enable_developer_extras(reglages, FALSE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(reglages, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(reglages, FALSE);

  // Null outside the start-up benchmark: the view then keeps its own, empty content manager.
  WebKitUserContentManager* banc = banc_demarrage::preparer(application_, [this] {
    if (fenetre_) gtk_window_close(fenetre_);
  });
  // The user content manager is a construct-time property, so it can only be given when the view
  // is created.
  vue_ = banc ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "settings", reglages,
                                             "user-content-manager", banc, "is-controlled-by-automation",
                                             automatisation_ ? TRUE : FALSE, nullptr))
              : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "settings", reglages,
                                             "is-controlled-by-automation", automatisation_ ? TRUE : FALSE, nullptr));
  if (banc) g_object_unref(banc);  // the view keeps it
  g_object_unref(reglages);
  g_object_unref(contexte);  // the view keeps its context

  // Navigation stays on the program's origin; new windows are refused.
  g_signal_connect(vue_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     // Requests for new windows, such as window.open or target=_blank, are always
                     // ignored.
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                       auto* action = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       // Navigations are allowed only under origine followed by "/". Any other
                       // target, external links included, is ignored.
                       if (meme_origine(uri))
                         webkit_policy_decision_use(decision);
                       else
                         webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     // Other decisions, such as responses, keep WebKit's default handling.
                     return FALSE;
                   }),
                   nullptr);
#ifndef ZELMO_DEVELOPPEMENT
  // Outside development builds, claiming the signal suppresses the context menu.
  g_signal_connect(vue_, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                         WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
#endif
  // window.close() from the page, or the end of an automation session.
  g_signal_connect(vue_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer moi) {
                     static_cast<Shell*>(moi)->detruire_fenetre();
                   }),
                   this);
  // A page that died can no longer finish the close sequence: let the window close directly.
  g_signal_connect(vue_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer moi) {
                     auto* s = static_cast<Shell*>(moi);
                     // With no listening page, sur_demande_fermeture lets the next delete-event
                     // through.
                     s->page_ecoute_fermeture_ = false;
                   }),
                   this);

  // Start-up benchmark: one more mark, index.html and its resources loaded.
  if (banc)
    g_signal_connect(vue_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                       // Nanoseconds on the monotonic clock, the same unit as recu's "champ" line.
                       if (e == WEBKIT_LOAD_FINISHED)
                         g_printerr("charge %" G_GINT64_FORMAT "\n", g_get_monotonic_time() * 1000);
                     }),
                     nullptr);

  fenetre_ = GTK_WINDOW(gtk_application_window_new(application_));
  gtk_window_set_title(fenetre_, configuration::produit.data());
  gtk_window_set_default_size(fenetre_, configuration::largeur_fenetre, configuration::hauteur_fenetre);
  gtk_widget_set_size_request(GTK_WIDGET(vue_), configuration::largeur_min_fenetre, configuration::hauteur_min_fenetre);
  gtk_window_set_resizable(fenetre_, TRUE);
  gtk_widget_set_name(GTK_WIDGET(fenetre_), libelle());
  // The embedded icon, if it decompresses and loads as PNG, becomes both this window's icon and
  // the default for other windows. Any failure leaves the default icon.
  if (auto png = ressources::decompresser(actifs::icone())) {
    GdkPixbufLoader* chargeur = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (chargeur && gdk_pixbuf_loader_write(chargeur, png->data(), png->size(), nullptr) &&
        gdk_pixbuf_loader_close(chargeur, nullptr)) {
      GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(chargeur);
      gtk_window_set_icon(fenetre_, image);
      gtk_window_set_default_icon(image);
    }
    if (chargeur) g_object_unref(chargeur);
  }
  gtk_container_add(GTK_CONTAINER(fenetre_), GTK_WIDGET(vue_));
  // A TRUE return stops the close; FALSE lets GTK destroy the window.
  g_signal_connect(fenetre_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer moi) -> gboolean {
                     return static_cast<Shell*>(moi)->sur_demande_fermeture();
                   }),
                   this);
  // From here on, file dialogs have this window as their parent.
  plateforme_.definir_fenetre(fenetre_);

  // The hook runs once the window exists but before it is shown.
  if (installation_) installation_(*this);

  gtk_widget_show_all(GTK_WIDGET(fenetre_));
  gtk_window_present(fenetre_);
  // Loading starts last, after every handler is connected, so even the first navigation goes
  // through decide-policy.
  webkit_web_view_load_uri(vue_, (std::string(origine) + "/index.html").c_str());
}

// Example: a first request at t=0 records the time and sends the event. A second at 4 s only sends
// it again. One at 11 s sets fermeture_autorisee_ and lets the window close.
gboolean Shell::sur_demande_fermeture() {
  // The window closes at once if closing is already allowed (detruire_fenetre sets that) or if no
  // page listens.
  if (fermeture_autorisee_ || !page_ecoute_fermeture_) return FALSE;
  const gint64 maintenant = g_get_monotonic_time();
  if (fermeture_demandee_depuis_ != 0 && maintenant - fermeture_demandee_depuis_ > delai_fermeture_forcee_us) {
    fermeture_autorisee_ = true;
    return FALSE;
  }
  // Only the first unanswered request sets the start time, so repeated clicks do not push the
  // deadline back.
  if (fermeture_demandee_depuis_ == 0) fermeture_demandee_depuis_ = maintenant;
  const std::string script =
      std::string("window.dispatchEvent(new Event('zelmo:") + evenement_fermeture + "'));";
  // The script's result is not awaited. The page answers later through
  // plateforme.fenetre_detruire.
  webkit_web_view_evaluate_javascript(vue_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return TRUE;  // the page destroys the window once its writes are done
}

void Shell::detruire_fenetre() {
  // A second call finds fenetre_ null and does nothing.
  if (!fenetre_) return;
  // Closing is allowed first so any delete-event during destruction passes. The field and the
  // dialogs' parent are cleared before destruction so nothing uses the dying window.
  fermeture_autorisee_ = true;
  GtkWindow* f = fenetre_;
  fenetre_ = nullptr;
  plateforme_.definir_fenetre(nullptr);
  gtk_widget_destroy(GTK_WIDGET(f));
}

void Shell::servir(WebKitURISchemeRequest* requete) {
  const char* chemin = webkit_uri_scheme_request_get_path(requete);
  const std::string uri = webkit_uri_scheme_request_get_uri(requete);
  // The full URI is compared with origine before anything else. chemin is only its path part.
  if (!meme_origine(uri.c_str()) || !chemin) {
    repondre_http(requete, 404, "introuvable", "text/plain; charset=utf-8");
    return;
  }
  // A prefix match: what follows chemin_canal is the still-encoded command name.
  if (std::strncmp(chemin, chemin_canal, std::strlen(chemin_canal)) == 0) {
    traiter_commande(requete, chemin + std::strlen(chemin_canal));
    return;
  }
  const char* methode = webkit_uri_scheme_request_get_http_method(requete);
  // A null method goes on to the resource lookup. Any method other than GET or HEAD is refused.
  if (methode && std::strcmp(methode, "GET") != 0 && std::strcmp(methode, "HEAD") != 0) {
    repondre_http(requete, 405, "méthode non permise", "text/plain; charset=utf-8");
    return;
  }
  auto ressource = ressources::servir(chemin);
  if (!ressource) {
    repondre_http(requete, 404, "introuvable", "text/plain; charset=utf-8");
    return;
  }
  // The Content-Security-Policy header is sent only when the resource has a policy. politique
  // keeps the text alive for the pointer passed below.
  const std::string politique = ressource->politique_contenu.value_or("");
  repondre_http(requete, 200, std::string(ressource->octets.begin(), ressource->octets.end()),
                ressource->type_mime.c_str(), ressource->politique_contenu ? politique.c_str() : nullptr);
}

void Shell::traiter_commande(WebKitURISchemeRequest* requete, const char* nom_encode) {
  // Only the program's own page, through its channel wrapper (which adds the marker header).
  SoupMessageHeaders* entetes = webkit_uri_scheme_request_get_http_headers(requete);
  const char* methode = webkit_uri_scheme_request_get_http_method(requete);
  // Three conditions must hold: the request comes from this program's view, its method is POST,
  // and it carries x-zelmo-canal: 1. Any failure gets a 403 whose body is a JSON string.
  if (webkit_uri_scheme_request_get_web_view(requete) != vue_ || !methode || std::strcmp(methode, "POST") != 0 ||
      entete(entetes, "x-zelmo-canal") != "1") {
    repondre_json(requete, 403, "requête refusée : seule la page de l'application peut appeler les commandes");
    return;
  }
  // When the name cannot be unescaped, GLib returns null. The name is then empty, and the
  // Repartiteur receives it like any other.
  char* nom_brut = g_uri_unescape_string(nom_encode, nullptr);
  const std::string nom = nom_brut ? nom_brut : "";
  g_free(nom_brut);

  // starts_with means a content type carrying parameters still marks the body as raw bytes.
  const bool brut = entete(entetes, "content-type").starts_with("application/octet-stream");
  std::optional<std::string> nom_fichier;
  // The file name is set whenever the header is present, even when it is empty.
  if (entetes && soup_message_headers_get_one(entetes, "x-nom-fichier"))
    nom_fichier = entete(entetes, "x-nom-fichier");
  // The body stream is taken here, on the main thread, and read on the worker.
  GInputStream* flux = webkit_uri_scheme_request_get_http_body(requete);
  // The stream is released when the last copy of the reader lambda goes, whether or not the body
  // was ever read.
  std::shared_ptr<GInputStream> flux_partage(flux, [](GInputStream* f) {
    if (f) g_object_unref(f);
  });

  // Keeps the request alive while the command runs. The matching unref follows the response, on
  // the main thread.
  g_object_ref(requete);
  commandes::Repondeur repondeur([requete](bool succes, std::string json) {
    // The answer may arrive on a worker thread, so finishing the request is posted to the main
    // thread. A failed command is answered with 400 and its JSON.
    sur_principal([requete, succes, json = std::move(json)]() mutable {
      repondre_http(requete, succes ? 200 : 400, std::move(json), "application/json; charset=utf-8");
      g_object_unref(requete);
    });
  });
  // The body is read only when the Repartiteur calls this reader, on its own thread.
  repartiteur_.repartir(
      nom,
      [flux_partage, brut, nom_fichier] {
        return commandes::Corps{lire_flux(flux_partage.get()), brut, nom_fichier};
      },
      std::move(repondeur));
}

void Shell::enregistrer_operations() {
  using commandes::Appel;
  using commandes::Commande;
  using commandes::TypeArgument;
  using commandes::Voie;

  repartiteur_.enregistrer({"plateforme.version", {}, Voie::Rapide, false,
                            [](Appel&) { return Reponse::ok(std::string(identite::version())); }});
  // Builds the handler for both listening commands. Only evenement_fermeture is accepted, and
  // active decides whether close requests are forwarded to the page.
  const auto ecoute = [this](bool active) {
    return [this, active](Appel& appel) {
      if (appel.arguments["evenement"].get<std::string>() != evenement_fermeture)
        return Reponse::echec("événement de fenêtre inconnu : « " + appel.arguments["evenement"].get<std::string>() + " »");
      page_ecoute_fermeture_ = active;
      // Listening again answers the pending close request (the page chose to stay open): a later
      // request starts a new wait instead of counting as an insistent second one.
      sur_principal([this] { fermeture_demandee_depuis_ = 0; });
      return Reponse::ok(nullptr);
    };
  };
  repartiteur_.enregistrer({"plateforme.fenetre_ecouter", {{"evenement", TypeArgument::Texte}}, Voie::Rapide, false,
                            ecoute(true)});
  repartiteur_.enregistrer({"plateforme.fenetre_ne_plus_ecouter", {{"evenement", TypeArgument::Texte}}, Voie::Rapide,
                            false, ecoute(false)});
  repartiteur_.enregistrer({"plateforme.fenetre_detruire", {}, Voie::Rapide, false, [this](Appel&) {
                              // Destruction is posted to the main thread rather than done in the
                              // handler. detruire_fenetre then allows the close, so the page is
                              // not asked again.
                              sur_principal([this] { detruire_fenetre(); });
                              return Reponse::ok(nullptr);
                            }});
  repartiteur_.enregistrer(
      {"plateforme.ouvrir_url", {{"url", TypeArgument::Texte}}, Voie::Longue, false, [this](Appel& appel) {
         // The URL is checked against the configured prefixes, and only the form url_autorisee
         // returns is opened.
         const auto url = ouvreur::url_autorisee(appel.arguments["url"].get<std::string>(),
                                                 ouvreur::prefixes_configures());
         if (!url) return Reponse::echec("adresse non autorisée : seules les pages du projet peuvent être ouvertes");
         // ouvrir_url blocks this handler until the main thread has tried the launch, and returns
         // the platform's error text if it failed.
         if (auto erreur = plateforme_.ouvrir_url(*url)) return Reponse::echec("ouverture impossible : " + *erreur);
         return Reponse::ok(nullptr);
       }});
  repartiteur_.enregistrer({"plateforme.redemarrer", {}, Voie::Longue, false, [this](Appel&) {
                              // The waiting child is started first. If that fails, the program
                              // keeps running and the error is returned; otherwise quitting is
                              // posted to the main loop.
                              if (auto erreur = plateforme_.preparer_redemarrage())
                                return Reponse::echec("redémarrage impossible : " + *erreur);
                              sur_principal([this] { g_application_quit(G_APPLICATION(application_)); });
                              return Reponse::ok(nullptr);
                            }});
}

}  // namespace zelmo::plateforme
