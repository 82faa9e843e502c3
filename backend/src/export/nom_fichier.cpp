/*
 * Cleans a proposed file name one code point at a time in UTF-32, and decodes the percent-encoded
 * header back into UTF-8; the anonymous helpers classify characters, trim both ends and read
 * hexadecimal digits.
 */
#include "export/nom_fichier.hpp"

#include "socle/unicode.hpp"

namespace zelmo::exportation {

namespace {

bool remplace(char32_t c) {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
      return true;
    default:
      // (c & 0xFFFE) == 0xFFFE matches U+FFFE and U+FFFF and the same two code points in each
      // plane, e.g. U+1FFFF.
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD ||
             (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;  // non-characters, every plane
  }
}

template <class Predicat>
void rogner(std::u32string& s, Predicat enlever) {
  std::size_t debut = 0;
  while (debut < s.size() && enlever(s[debut])) ++debut;
  std::size_t fin = s.size();
  while (fin > debut && enlever(s[fin - 1])) --fin;
  s = s.substr(debut, fin - debut);
}

int hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string nettoyer_nom_fichier(std::string_view nom) {
  std::u32string s = unicode::vers_utf32(nom);
  // Truncation comes first, so the cap counts code points before any replacement or trimming.
  if (s.size() > longueur_max_nom) s.resize(longueur_max_nom);
  for (char32_t& c : s)
    if (remplace(c)) c = U'-';
  // Replaced before trimming: a tab or line break at either end stays, as "-".
  rogner(s, unicode::est_espace);
  // Space is trimmed again after the dots: "a ." loses its dot and becomes "a ", and only the last
  // pass gives "a".
  rogner(s, [](char32_t c) { return c == U'.'; });
  rogner(s, unicode::est_espace);
  if (s.empty()) return std::string(nom_par_defaut);
  return unicode::vers_utf8(s);
}

std::string decoder_entete_nom_fichier(const std::optional<std::string>& entete) {
  if (!entete) return {};
  // Any byte outside printable ASCII or tab, raw UTF-8 included, rejects the whole header.
  for (unsigned char c : *entete)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return {};
  const std::string& v = *entete;
  std::string octets;
  octets.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A "%" without two hex digits after it is kept literally, e.g. a trailing "%4" stays as two
    // characters.
    if (v[i] == '%' && i + 2 < v.size() && hexa(v[i + 1]) >= 0 && hexa(v[i + 2]) >= 0) {
      octets.push_back(static_cast<char>(hexa(v[i + 1]) * 16 + hexa(v[i + 2])));
      i += 2;
    } else {
      octets.push_back(v[i]);
    }
  }
  return unicode::utf8_avec_remplacement(octets);
}

}  // namespace zelmo::exportation
