/*
 * Decides whether a URL from the page may be opened. url_autorisee refuses raw control characters
 * and spaces, parses the URL with GLib keeping components encoded, demands a host and no user
 * information, and checks each path segment. It then looks for a prefix with the same scheme,
 * host, effective port and a path on a segment boundary, and returns GLib's serialisation of the
 * parsed form.
 */
#include "page/ouvreur.hpp"

#include <glib.h>

#include <memory>

#include "socle/configuration.hpp"

namespace zelmo::ouvreur {
namespace {

struct LibererUri {
  void operator()(GUri* u) const { g_uri_unref(u); }
};
using Uri = std::unique_ptr<GUri, LibererUri>;

Uri analyser(std::string_view texte) {
  const std::string s(texte);
  // Encoded components: a "%2F" or "%2E" stays as written and cannot turn into a separator later.
  return Uri(g_uri_parse(s.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string minuscules(const char* s) {
  std::string r = s ? s : "";
  for (auto& c : r) c = g_ascii_tolower(c);
  return r;
}

int port_effectif(GUri* u) {
  const int p = g_uri_get_port(u);
  if (p != -1) return p;
  const auto schema = minuscules(g_uri_get_scheme(u));
  // Without an explicit port the scheme's default is used, so an https URL written with :443
  // matches a prefix that gives no port; other schemes give -1.
  return schema == "https" ? 443 : schema == "http" ? 80 : -1;
}

// Paths are compared segment-wise; "." and ".." segments (also percent-encoded) are refused,
// as are backslashes, which some browsers treat as separators.
bool chemin_sain(std::string_view chemin) {
  if (chemin.find('\\') != std::string_view::npos) return false;
  std::size_t debut = 0;
  while (debut <= chemin.size()) {
    auto fin = chemin.find('/', debut);
    if (fin == std::string_view::npos) fin = chemin.size();
    auto segment = minuscules(std::string(chemin.substr(debut, fin - debut)).c_str());
    // Lower-casing first lets "%2E" and "%2e" alike become ".", so ".%2E" is refused as "..".
    for (std::size_t i; (i = segment.find("%2e")) != std::string::npos;) segment.replace(i, 3, ".");
    if (segment == "." || segment == "..") return false;
    if (segment.find("%2f") != std::string::npos || segment.find("%5c") != std::string::npos) return false;
    debut = fin + 1;
  }
  return true;
}

bool sous_chemin(std::string_view chemin, std::string_view prefixe) {
  if (chemin.empty()) chemin = "/";
  if (prefixe.empty()) prefixe = "/";
  // A prefix ending in '/' accepts its own path without the slash and anything under it; otherwise
  // "/doc" accepts "/doc" and "/doc/x" but not "/docs".
  if (prefixe.back() == '/') return chemin.starts_with(prefixe) || chemin == prefixe.substr(0, prefixe.size() - 1);
  return chemin == prefixe || (chemin.starts_with(prefixe) && chemin[prefixe.size()] == '/');
}

}  // namespace

std::optional<std::string> url_autorisee(std::string_view url, const std::vector<std::string>& prefixes) {
  // The explicit length keeps the leading NUL in the set of refused characters.
  if (url.find_first_of(std::string_view("\0\t\r\n ", 5)) != std::string_view::npos) return std::nullopt;
  const Uri u = analyser(url);
  if (!u || g_uri_get_host(u.get()) == nullptr || g_uri_get_userinfo(u.get()) != nullptr) return std::nullopt;
  const std::string chemin = g_uri_get_path(u.get());
  if (!chemin_sain(chemin)) return std::nullopt;
  for (const auto& p : prefixes) {
    const Uri attendu = analyser(p);
    if (!attendu) continue;
    if (minuscules(g_uri_get_scheme(u.get())) != minuscules(g_uri_get_scheme(attendu.get()))) continue;
    if (minuscules(g_uri_get_host(u.get())) != minuscules(g_uri_get_host(attendu.get()))) continue;
    if (port_effectif(u.get()) != port_effectif(attendu.get())) continue;
    if (!sous_chemin(chemin, g_uri_get_path(attendu.get()))) continue;
    char* texte = g_uri_to_string(u.get());
    std::string resultat = texte;
    g_free(texte);
    return resultat;
  }
  return std::nullopt;
}

const std::vector<std::string>& prefixes_configures() {
  // Built on the first call and shared by every later one.
  static const std::vector<std::string> prefixes{std::string(configuration::adresse_site),
                                                 std::string(configuration::adresse_source)};
  return prefixes;
}

}  // namespace zelmo::ouvreur
