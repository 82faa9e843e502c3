#include "coffre/canonique.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zelmo::coffre {

namespace {

constexpr std::uint64_t un = 0x0101010101010101ULL;
constexpr std::uint64_t haut = 0x8080808080808080ULL;

// Eight bytes at a time: a flag in the high bit of every byte that may end a plain run inside a
// JSON text ('"', '\\', a control character, a byte of a multi-byte sequence). Borrows only move
// upwards, so the lowest flag always marks a true such byte.
inline std::uint64_t speciaux(std::uint64_t w) {
  const std::uint64_t g = w ^ (un * 0x22);
  const std::uint64_t b = w ^ (un * 0x5C);
  return (((g - un) & ~g) | ((b - un) & ~b) | ((w - un * 0x20) & ~w) | w) & haut;
}

}  // namespace

namespace detail {

// Offset of the first byte of [p, fin) that needs attention (see speciaux); the end if none.
std::size_t course_ordinaire(const char* p, const char* fin) {
  const char* debut = p;
  while (fin - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t s = speciaux(w);
    if (s != 0) {
      if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(s) / 8;
      return static_cast<std::size_t>(p - debut);
    }
    p += 8;
  }
  while (p < fin) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
    ++p;
  }
  return static_cast<std::size_t>(p - debut);
}

// Length of the well-formed UTF-8 sequence starting at p (its first byte at least 0x80), or 0:
// the same table as the JSON reader's and the strict writer's (no overlong form, no surrogate,
// nothing above U+10FFFF).
std::size_t sequence_utf8(const unsigned char* p, const unsigned char* fin) {
  const unsigned char c = p[0];
  const std::size_t reste = static_cast<std::size_t>(fin - p);
  auto entre = [&](std::size_t i, unsigned char bas, unsigned char haut_) { return p[i] >= bas && p[i] <= haut_; };
  if (c >= 0xC2 && c <= 0xDF) return reste >= 2 && entre(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (reste < 3 || !entre(2, 0x80, 0xBF)) return 0;
    const bool bon = c == 0xE0 ? entre(1, 0xA0, 0xBF) : c == 0xED ? entre(1, 0x80, 0x9F) : entre(1, 0x80, 0xBF);
    return bon ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (reste < 4 || !entre(2, 0x80, 0xBF) || !entre(3, 0x80, 0xBF)) return 0;
    const bool bon = c == 0xF0 ? entre(1, 0x90, 0xBF) : c == 0xF4 ? entre(1, 0x80, 0x8F) : entre(1, 0x80, 0xBF);
    return bon ? 4 : 0;
  }
  return 0;
}

}  // namespace detail

namespace {

using detail::course_ordinaire;
using detail::sequence_utf8;

// The escape the writer uses for a control character, or nothing for \u00xx.
inline char echappement_court(unsigned char c) {
  switch (c) {
    case 0x08: return 'b';
    case 0x09: return 't';
    case 0x0A: return 'n';
    case 0x0C: return 'f';
    case 0x0D: return 'r';
    default: return '\0';
  }
}

inline int chiffre_hexa_minuscule(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

namespace detail {

// The length of a text once escaped by the writer, or nothing on invalid UTF-8.
std::optional<std::size_t> longueur_echappee(std::string_view t) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  const auto* fin = p + t.size();
  std::size_t n = t.size();
  for (;;) {
    p += course_ordinaire(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(fin));
    if (p == fin) return n;
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      n += 1;
      ++p;
    } else if (c < 0x20) {
      n += echappement_court(c) ? 1 : 5;
      ++p;
    } else {
      const std::size_t l = sequence_utf8(p, fin);
      if (l == 0) return std::nullopt;
      p += l;
    }
  }
}

}  // namespace detail

namespace {

// Bytes the writer escapes ('"', '\\', control characters), flagged as in speciaux.
inline std::uint64_t a_echapper(std::uint64_t w) {
  const std::uint64_t g = w ^ (un * 0x22);
  const std::uint64_t b = w ^ (un * 0x5C);
  return (((g - un) & ~g) | ((b - un) & ~b) | ((w - un * 0x20) & ~w)) & haut;
}

}  // namespace

namespace detail {

// Writes the text escaped as the writer does (the text is known to be valid UTF-8); answers the
// end of what it wrote.
char* ecrire_echappe(std::string_view t, char* o) {
  const char* p = t.data();
  const char* fin = p + t.size();
  for (;;) {
    while (fin - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      // Eight bytes stored at once, of which the plain ones are kept: the escaped rest of this
      // text is at least as long as what is left to read, so the store stays within it.
      std::memcpy(o, &w, 8);
      const std::uint64_t s = a_echapper(w);
      if (s == 0) {
        p += 8;
        o += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        const auto j = static_cast<std::size_t>(std::countr_zero(s) / 8);
        p += j;
        o += j;
      }
      break;
    }
    if (p == fin) return o;
    const auto c = static_cast<unsigned char>(*p++);
    if (c == '"' || c == '\\') {
      *o++ = '\\';
      *o++ = static_cast<char>(c);
    } else if (c < 0x20) {
      *o++ = '\\';
      if (const char court = echappement_court(c)) {
        *o++ = court;
      } else {
        constexpr char hexa[] = "0123456789abcdef";
        *o++ = 'u';
        *o++ = '0';
        *o++ = '0';
        *o++ = hexa[c >> 4];
        *o++ = hexa[c & 15];
      }
    } else {
      *o++ = static_cast<char>(c);
    }
  }
}

}  // namespace detail

namespace {

using detail::ecrire_echappe;
using detail::longueur_echappee;

// Byte order of two names given as raw tokens, decoding only those that hold an escape.
bool strictement_avant(std::string_view a, bool a_echappe, std::string_view b, bool b_echappe) {
  if (!a_echappe && !b_echappe) return a < b;
  std::string da = a_echappe ? decoder_chaine(a) : std::string(a);
  std::string db = b_echappe ? decoder_chaine(b) : std::string(b);
  const bool avant = da < db;
  effacer(da);
  effacer(db);
  return avant;
}

}  // namespace

bool sans_echappement(std::string_view texte) {
  return course_ordinaire(texte.data(), texte.data() + texte.size()) == texte.size();
}

void LecteurRapide::blancs() {
  while (p_ != fin_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
}

bool LecteurRapide::prendre(char c) {
  if (p_ == fin_ || *p_ != c) return false;
  ++p_;
  return true;
}

bool LecteurRapide::chaine(std::string_view& brut, bool& echappe) {
  if (!prendre('"')) return false;
  const char* debut = p_;
  echappe = false;
  for (;;) {
    p_ += course_ordinaire(p_, fin_);
    if (p_ == fin_) return false;
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      brut = std::string_view(debut, static_cast<std::size_t>(p_ - debut));
      ++p_;
      return true;
    }
    if (c == '\\') {
      // Only the escapes the writer itself makes; any other (valid or not) is not taken here.
      if (fin_ - p_ < 2) return false;
      switch (p_[1]) {
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          p_ += 2;
          break;
        case 'u': {
          if (fin_ - p_ < 6 || p_[2] != '0' || p_[3] != '0') return false;
          const int h = chiffre_hexa_minuscule(p_[4]), l = chiffre_hexa_minuscule(p_[5]);
          if (h < 0 || h > 1 || l < 0) return false;
          if (echappement_court(static_cast<unsigned char>(h * 16 + l))) return false;
          p_ += 6;
          break;
        }
        default:
          return false;
      }
      echappe = true;
      continue;
    }
    if (c < 0x20) return false;
    const std::size_t l =
        sequence_utf8(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(fin_));
    if (l == 0) return false;
    p_ += l;
  }
}

bool LecteurRapide::objet_de_textes(std::vector<MembreBrut>& membres) {
  if (!prendre('{')) return false;
  blancs();
  if (prendre('}')) return true;
  for (;;) {
    MembreBrut m;
    bool valeur_echappee = false;
    if (!chaine(m.nom, m.nom_echappe)) return false;
    blancs();
    if (!prendre(':')) return false;
    blancs();
    if (!chaine(m.valeur, valeur_echappee)) return false;
    membres.push_back(m);
    blancs();
    if (prendre(',')) {
      blancs();
      continue;
    }
    return prendre('}');
  }
}

std::string decoder_chaine(std::string_view brut) {
  std::string t;
  t.reserve(brut.size());
  for (std::size_t i = 0; i < brut.size(); ++i) {
    if (brut[i] != '\\') {
      t.push_back(brut[i]);
      continue;
    }
    const char e = brut[++i];
    switch (e) {
      case 'b': t.push_back('\b'); break;
      case 'f': t.push_back('\f'); break;
      case 'n': t.push_back('\n'); break;
      case 'r': t.push_back('\r'); break;
      case 't': t.push_back('\t'); break;
      case 'u':
        t.push_back(static_cast<char>(chiffre_hexa_minuscule(brut[i + 3]) * 16 + chiffre_hexa_minuscule(brut[i + 4])));
        i += 4;
        break;
      default: t.push_back(e); break;  // '"' or '\\'
    }
  }
  return t;
}

bool est_canonique(std::string_view texte) {
  LecteurRapide l(texte);
  if (!l.prendre('{')) return false;
  if (l.prendre('}')) return l.fini();
  std::string_view precedent;
  bool precedent_echappe = false, premier = true;
  for (;;) {
    std::string_view nom, valeur;
    bool nom_echappe = false, valeur_echappee = false;
    if (!l.chaine(nom, nom_echappe)) return false;
    // Strictly increasing names: ordered, and never twice.
    if (!premier && !strictement_avant(precedent, precedent_echappe, nom, nom_echappe)) return false;
    if (!l.prendre(':') || !l.chaine(valeur, valeur_echappee)) return false;
    precedent = nom;
    precedent_echappe = nom_echappe;
    premier = false;
    if (l.prendre(',')) continue;
    return l.prendre('}') && l.fini();
  }
}

std::optional<std::size_t> longueur_canonique(const nlohmann::json& entrees) {
  if (!entrees.is_object()) return std::nullopt;
  const auto& objet = entrees.get_ref<const nlohmann::json::object_t&>();
  std::size_t longueur = 2 + (objet.empty() ? 0 : objet.size() - 1);
  for (const auto& [nom, valeur] : objet) {
    if (!valeur.is_string()) return std::nullopt;
    const auto n = longueur_echappee(nom);
    const auto v = longueur_echappee(valeur.get_ref<const std::string&>());
    if (!n || !v) return std::nullopt;
    longueur += *n + *v + 5;
  }
  return longueur;
}

void ecrire_canonique(const nlohmann::json& entrees, char* o) {
  *o++ = '{';
  bool premier = true;
  for (const auto& [nom, valeur] : entrees.get_ref<const nlohmann::json::object_t&>()) {
    if (!premier) *o++ = ',';
    premier = false;
    *o++ = '"';
    o = ecrire_echappe(nom, o);
    std::memcpy(o, "\":\"", 3);
    o += 3;
    o = ecrire_echappe(valeur.get_ref<const std::string&>(), o);
    *o++ = '"';
  }
  *o = '}';
}

std::optional<TexteClair> texte_canonique(const nlohmann::json& entrees) {
  const auto longueur = longueur_canonique(entrees);
  if (!longueur) return std::nullopt;
  TexteClair resultat;
  resultat.texte().resize(*longueur);
  ecrire_canonique(entrees, resultat.texte().data());
  return resultat;
}

std::optional<DictionnaireCanonique> DictionnaireCanonique::trier(std::vector<MembreBrut> membres,
                                                                  std::shared_ptr<const void> source) {
  // Names holding an escape are compared once decoded; the others as they are.
  std::size_t echappes = 0;
  for (const auto& m : membres) echappes += m.nom_echappe ? 1 : 0;
  std::vector<std::string> decodes;
  decodes.reserve(echappes);  // never moved: the views below stay valid
  struct Rang {
    std::string_view nom;
    std::size_t indice;
  };
  std::vector<Rang> rangs;
  rangs.reserve(membres.size());
  std::size_t longueur = 2 + (membres.empty() ? 0 : membres.size() - 1);
  for (std::size_t i = 0; i < membres.size(); ++i) {
    const MembreBrut& m = membres[i];
    if (m.nom_echappe) {
      decodes.push_back(decoder_chaine(m.nom));
      rangs.push_back({decodes.back(), i});
    } else {
      rangs.push_back({m.nom, i});
    }
    longueur += m.nom.size() + m.valeur.size() + 5;
  }
  std::sort(rangs.begin(), rangs.end(), [](const Rang& a, const Rang& b) { return a.nom < b.nom; });
  const bool double_nom =
      std::adjacent_find(rangs.begin(), rangs.end(), [](const Rang& a, const Rang& b) { return a.nom == b.nom; }) !=
      rangs.end();
  std::optional<DictionnaireCanonique> resultat;
  if (!double_nom) {
    DictionnaireCanonique d;
    d.membres_.reserve(membres.size());
    for (const Rang& r : rangs) d.membres_.push_back(membres[r.indice]);
    d.longueur_ = longueur;
    d.source_ = std::move(source);
    resultat.emplace(std::move(d));
  }
  for (auto& n : decodes) effacer(n);
  return resultat;
}

void DictionnaireCanonique::ecrire(char* o) const {
  auto copier = [&o](std::string_view t) {
    std::memcpy(o, t.data(), t.size());
    o += t.size();
  };
  *o++ = '{';
  for (std::size_t i = 0; i < membres_.size(); ++i) {
    if (i > 0) *o++ = ',';
    *o++ = '"';
    copier(membres_[i].nom);
    copier("\":\"");
    copier(membres_[i].valeur);
    *o++ = '"';
  }
  *o = '}';
}

TexteClair DictionnaireCanonique::texte() const {
  TexteClair t;
  t.texte().resize(longueur_);
  ecrire(t.texte().data());
  return t;
}

std::optional<TexteClair> canonique_depuis_membres(std::vector<MembreBrut>& membres) {
  auto d = DictionnaireCanonique::trier(membres, nullptr);
  if (!d) return std::nullopt;
  return d->texte();
}

}  // namespace zelmo::coffre
