/*
 * Builds a start-up benchmark for the web view, but only when ZELMO_BANC_DEMARRAGE is set.
 * preparer reads the mode, the password and an optional entries file, and turns them into a BANC
 * JSON literal. It places that literal ahead of script_page, inside a function that runs at once,
 * and adds the result as a document-start script with a message handler on the zelmoBanc channel.
 * The page script posts one JSON report. recu parses it, prints a summary line and a detail line
 * on stderr, then either calls the close callback (after a vault creation) or quits the
 * application.
 */
#include "plateforme/banc_demarrage.hpp"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "commandes/canal.hpp"

namespace zelmo::plateforme::banc_demarrage {
namespace {

using commandes::Json;

// The handler name must match two things: the window.webkit.messageHandlers.zelmoBanc property the
// page script posts to, and the detail of the signal recu is connected under.
constexpr const char* canal = "zelmoBanc";

// Injected at the document's start, inside a function that `preparer` opens with `BANC` (mode,
// password, entries).
// Marks are performance.now() values of the page; the report carries the navigation, resource and
// paint entries as well, and the fonts loaded by then.
constexpr const char* script_page = R"JS(
  const marques = { script: performance.now() };
  const maintenant = () => performance.now();
  const noter = (nom) => { if (marques[nom] === undefined) marques[nom] = maintenant(); };
  document.addEventListener('DOMContentLoaded', () => noter('domPret'));
  window.addEventListener('load', () => noter('charge'));
  document.fonts.addEventListener('loading', () => noter('policesDebut'));
  document.fonts.addEventListener('loadingdone', () => { marques.policesFin = maintenant(); });
  new MutationObserver((changements) => {
    for (const c of changements) for (const n of c.addedNodes) {
      if (n.nodeType !== 1) continue;
      if (n.matches('.ecran-coffre')) noter('ecranCoffre');
      if (n.matches('script[src*="heritage"]')) noter('scriptEspace');
    }
    for (const c of changements) for (const n of c.removedNodes) if (n.nodeType === 1 && n.matches('.ecran-coffre')) noter('coffreOuvert');
  }).observe(document, { childList: true, subtree: true });

  const envoyer = (etape, extra) => {
    const nav = performance.getEntriesByType('navigation')[0];
    const rapport = {
      etape, origine: performance.timeOrigin, marques,
      navigation: nav ? { reponse: nav.responseEnd, interactif: nav.domInteractive, dom: nav.domContentLoadedEventEnd, charge: nav.loadEventEnd } : null,
      ressources: performance.getEntriesByType('resource').map((r) => ({ nom: r.name.replace(/^[a-z]+:\/\/[^/]+/, ''), debut: r.startTime, fin: r.responseEnd })),
      peinture: Object.fromEntries(performance.getEntriesByType('paint').map((p) => [p.name, p.startTime])),
      // The page's own marks (its steps after the password is submitted).
      reperes: Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])),
      polices: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => `${f.family} ${f.weight} ${f.style}`),
      ...extra,
    };
    window.webkit.messageHandlers.zelmoBanc.postMessage(JSON.stringify(rapport));
  };
  const champ = (nom) => {
    const a = document.activeElement;
    return a && a.matches(`.ecran-coffre input[name="${nom}"]`) ? a : null;
  };
  // Called from a focus event, the screen may not listen to its form's submission yet: the rest
  // comes once the screen's own code has run.
  const saisir = (formulaire, valeurs, apres = () => {}) => setTimeout(() => {
    for (const [nom, v] of Object.entries(valeurs)) {
      const e = formulaire.elements.namedItem(nom);
      if (e.type === 'checkbox') e.checked = v; else e.value = v;
    }
    apres();
    formulaire.requestSubmit();
  }, 0);
  const apresPeinture = (suite) => requestAnimationFrame(() => requestAnimationFrame(suite));
  // Polled (and checked on every focus change): the page may move the focus before any event of ours.
  const surveiller = (condition, suite) => {
    let fini = false;
    const essai = () => {
      if (fini) return;
      const r = condition();
      if (!r) return;
      fini = true;
      clearInterval(minuterie);
      document.removeEventListener('focusin', essai, true);
      suite(r);
    };
    const minuterie = setInterval(essai, 2);
    document.addEventListener('focusin', essai, true);
    new MutationObserver(essai).observe(document.documentElement, { attributes: true, attributeFilter: ['data-espace-travail'] });
  };
  const espacePret = () => document.documentElement.dataset.espaceTravail === 'pret';

  if (BANC.mode === 'deverrouillage') {
    surveiller(() => champ('motDePasse'), (c) => {
      noter('champ');
      saisir(c.form, { motDePasse: BANC.motDePasse }, () => { marques.soumission = maintenant(); });
      surveiller(espacePret, () => {
        noter('espacePret');
        apresPeinture(() => {
          noter('espacePeint');
          envoyer('deverrouillage', { mesure: marques.espacePeint - marques.soumission });
        });
      });
    });
  } else if (BANC.mode === 'creation') {
    const faits = new WeakSet();
    const etape = () => {
      if (espacePret()) return true;
      const f = document.querySelector('.ecran-coffre form');
      if (!f || faits.has(f)) return false;
      const e = (nom) => f.elements.namedItem(nom);
      if (e('confirmation')) { faits.add(f); saisir(f, { motDePasse: BANC.motDePasse, confirmation: BANC.motDePasse }); }
      else if (e('note')) { faits.add(f); saisir(f, { note: true }); }
      else if (e('nom')) { faits.add(f); saisir(f, { nom: 'Banc de démarrage' }); }
      return false;
    };
    surveiller(etape, () => {
      for (const [cle, valeur] of Object.entries(BANC.entrees)) window.zelmoPont.stockage.setItem(cle, valeur);
      envoyer('cree', {});
    });
  } else {
    surveiller(() => champ('motDePasse'), () => {
      noter('champ');
      envoyer('champ', {});
    });
  }
)JS";

// Reads the whole file as raw bytes. A path that cannot be opened gives an empty string, which
// preparer's non-throwing parse does not accept as an object, so the entries stay empty.
std::string lire_fichier(const char* chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

// What the message handler needs: the application to quit, and the callback that asks the window
// to close through its normal sequence.
struct Etat {
  GtkApplication* application;
  std::function<void()> fermer;
};

// Called once for each message the page posts on zelmoBanc. In every mode, the page script posts
// exactly one report.
void recu(WebKitUserContentManager*, WebKitJavascriptResult* resultat, gpointer donnees) {
  auto* etat = static_cast<Etat*>(donnees);
  // g_get_monotonic_time is in microseconds, so times 1000 gives nanoseconds. This is the same
  // clock and unit as the "charge" line Shell prints, so the two marks can be subtracted. The time
  // is taken before parsing so the parse does not delay it.
  const gint64 instant = g_get_monotonic_time() * 1000;
  char* texte = jsc_value_to_string(webkit_javascript_result_get_js_value(resultat));
  // Parsing never throws. Invalid JSON gives a discarded value that is not an object, so etape
  // stays empty and "rapport illisible" is printed. A null string is parsed as an empty object.
  const Json rapport = Json::parse(texte ? texte : "{}", nullptr, false);
  const std::string etape = rapport.is_object() ? rapport.value("etape", "") : "";
  // The measure was computed in the page from performance.now() values, so it is in milliseconds.
  // It prints -1 when the report lacks it.
  if (etape == "deverrouillage")
    g_printerr("deverrouillage %.3f\n", rapport.value("mesure", -1.0));
  else if (etape == "champ")
    g_printerr("champ %" G_GINT64_FORMAT "\n", instant);
  else
    g_printerr("%s\n", etape.empty() ? "rapport illisible" : etape.c_str());
  // The raw report is printed after every summary, unreadable ones included.
  g_printerr("detail %s\n", texte ? texte : "");
  g_free(texte);
  // After a creation, the window closes through its normal sequence so the stored entries are
  // written before exit. Any other report, including an unreadable one, ends the application at
  // once.
  if (etape == "cree")
    etat->fermer();
  else
    g_application_quit(G_APPLICATION(etat->application));
}

}  // namespace

// Returns null, creating nothing, unless the mode variable is set. Any mode value other than
// "creation" or "deverrouillage" runs the script's branch that only reports the focused password
// field.
WebKitUserContentManager* preparer(GtkApplication* application, std::function<void()> fermer) {
  const char* mode = g_getenv("ZELMO_BANC_DEMARRAGE");
  if (!mode) return nullptr;

  // Defaults keep BANC complete when the other variables are unset: an empty password and an empty
  // entries object.
  Json banc = {{"mode", mode}, {"motDePasse", ""}, {"entrees", Json::object()}};
  if (const char* m = g_getenv("ZELMO_BANC_MOT_DE_PASSE")) banc["motDePasse"] = m;
  if (const char* chemin = g_getenv("ZELMO_BANC_ENTREES")) {
    // The entries file replaces the default only when it parses to a JSON object. An array, a
    // scalar or invalid text leaves no entries to store.
    Json entrees = Json::parse(lire_fichier(chemin), nullptr, false);
    if (entrees.is_object()) banc["entrees"] = std::move(entrees);
  }
  // The dump becomes a JavaScript object literal. Wrapping everything in a function that is called
  // immediately keeps BANC and the script's constants out of the page's global scope.
  const std::string source = "(() => {\nconst BANC = " + banc.dump() + ";\n" + script_page + "})();\n";

  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  // Top frame only, and before any page script runs. This puts the observers and the first
  // "script" mark in place before the document is parsed.
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  // The script has been added to the manager, so the reference created here is released.
  webkit_user_script_unref(script);
  // This registration is what makes window.webkit.messageHandlers.zelmoBanc exist in the page, so
  // the page sees it only in this mode.
  webkit_user_content_manager_register_script_message_handler(contenu, canal);
  // Lives as long as the program: the benchmark run ends with it.
  auto* etat = new Etat{application, std::move(fermer)};
  // Connecting to the detailed signal "script-message-received::zelmoBanc" limits recu to this one
  // channel.
  g_signal_connect(contenu, (std::string("script-message-received::") + canal).c_str(), G_CALLBACK(recu), etat);
  // The caller receives the reference returned by webkit_user_content_manager_new and must release
  // it.
  return contenu;
}

}  // namespace zelmo::plateforme::banc_demarrage
