/*
 * Implements a JSON reader that walks a cursor `p_` between `debut_` and `fin_`, where each method
 * moves the cursor forward only as far as it reads. Text tokens are decoded into wiping strings.
 * Values nobody keeps are checked and skipped using an explicit stack rather than recursion. A
 * number is accepted only if it is finite as a double. `lire_dictionnaire` runs the cursor over a
 * whole text: an optional byte-order mark, one object of texts, then nothing but blanks. The
 * writers work the other way: they first compute the exact output length from the escaped lengths,
 * then fill the buffer in one pass, so it never grows.
 */
#include "coffre/lecteur_json.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "coffre/canonique.hpp"

namespace zelmo::coffre {

namespace {

// Returns the value of one hex digit in either case, or -1 for any other character; `hexa4` treats
// -1 as a refusal.
int chiffre_hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, U+00E9 gives 0xC0|(0xE9>>6)=0xC3,
// then 0x80|(0xE9&0x3F)=0xA9. The stack buffer held decoded secret bytes, so it is wiped after the
// append.
void ajouter_utf8(ChaineSecrete& sortie, std::uint32_t c) {
  char tampon[4];
  std::size_t n = 0;
  if (c < 0x80) {
    tampon[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    tampon[n++] = static_cast<char>(0xC0 | (c >> 6));
    tampon[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    tampon[n++] = static_cast<char>(0xE0 | (c >> 12));
    tampon[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    tampon[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    tampon[n++] = static_cast<char>(0xF0 | (c >> 18));
    tampon[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    tampon[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    tampon[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  sortie.append(tampon, n);
  sodium_memzero(tampon, sizeof tampon);
}

// Whether a number token the grammar accepts is finite as a double: the general reader refuses a
// number whose value overflows (1e400, or an integer of 400 digits), and takes one that
// underflows as zero.
bool nombre_fini(const char* debut, const char* fin) {
  double valeur = 0;
  const auto [ptr, ec] = std::from_chars(debut, fin, valeur);
  (void)ptr;
  // A conversion error other than out-of-range makes the token refused. Out-of-range covers both
  // overflow and underflow, so the order of magnitude is worked out below to tell them apart.
  if (ec == std::errc()) return true;
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range either way: overflow when the decimal magnitude is positive.
  const char* p = debut;
  if (*p == '-') ++p;
  std::int64_t magnitude = 0;  // digits before the point, from the first significant one
  bool significatif = false;
  std::int64_t zeros_apres_point = 0;
  for (; p < fin && chiffre(*p); ++p) {
    if (*p != '0') significatif = true;
    if (significatif && magnitude < (std::int64_t{1} << 40)) ++magnitude;
  }
  if (p < fin && *p == '.') {
    for (++p; p < fin && chiffre(*p); ++p) {
      if (significatif) continue;
      if (*p != '0') {
        significatif = true;
      } else if (zeros_apres_point < (std::int64_t{1} << 40)) {
        ++zeros_apres_point;
      }
    }
  }
  if (!significatif) return true;  // zero, however written
  std::int64_t exposant = 0;
  if (p < fin && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negatif = false;
    if (*p == '+' || *p == '-') negatif = *p++ == '-';
    for (; p < fin && chiffre(*p); ++p)
      if (exposant < (std::int64_t{1} << 40)) exposant = exposant * 10 + (*p - '0');
    if (negatif) exposant = -exposant;
  }
  // The order is the count of integer digits, or minus the count of leading fractional zeros, plus
  // the exponent. For "1e400", 1+400=401 is positive, so it is refused as overflow. For
  // "0.001e-400", -2-400=-402, so it is taken as zero. The counters are capped at 2^40, so this
  // sum cannot overflow.
  const std::int64_t ordre = (magnitude > 0 ? magnitude : -zeros_apres_point) + exposant;
  return ordre <= 0;
}

}  // namespace

// The three mark bytes are skipped only when all three are present; otherwise the cursor stays
// put.
void LecteurJson::bom() {
  if (fin_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
      static_cast<unsigned char>(p_[2]) == 0xBF)
    p_ += 3;
}

void LecteurJson::blancs() {
  while (p_ != fin_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
}

bool LecteurJson::prendre(char c) {
  if (p_ == fin_ || *p_ != c) return false;
  ++p_;
  return true;
}

bool LecteurJson::mot(std::string_view m) {
  // The length is checked before `memcmp`, so nothing past `fin_` is ever read.
  if (static_cast<std::size_t>(fin_ - p_) < m.size() || std::memcmp(p_, m.data(), m.size()) != 0) return false;
  p_ += m.size();
  return true;
}

bool LecteurJson::hexa4(unsigned& valeur) {
  if (fin_ - p_ < 4) return false;
  valeur = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = chiffre_hexa(p_[i]);
    if (h < 0) return false;
    valeur = valeur * 16 + static_cast<unsigned>(h);
  }
  p_ += 4;
  return true;
}

// Each turn appends, in one go, the run measured by `detail::course_ordinaire`, then handles the
// byte where that run stopped: the closing quote, an escape, a raw control byte, or a multibyte
// sequence. With a null `sortie`, the token is only checked.
bool LecteurJson::chaine(ChaineSecrete* sortie) {
  if (!prendre('"')) return false;
  for (;;) {
    const char* course = p_;
    p_ += detail::course_ordinaire(p_, fin_);
    if (sortie) sortie->append(course, p_);
    if (p_ == fin_) return false;
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (fin_ - p_ < 2) return false;
      const char e = p_[1];
      p_ += 2;
      char simple = '\0';
      switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': {
          unsigned u = 0;
          if (!hexa4(u)) return false;
          std::uint32_t point = u;
          if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate must be followed by the escape of a low one.
            unsigned bas = 0;
            if (!mot("\\u") || !hexa4(bas) || bas < 0xDC00 || bas > 0xDFFF) return false;
            point = 0x10000 + ((u - 0xD800) << 10) + (bas - 0xDC00);
          } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // A low surrogate with no high one before it is refused.
            return false;
          }
          if (sortie) ajouter_utf8(*sortie, point);
          continue;
        }
        default:
          return false;
      }
      if (sortie) sortie->push_back(simple);
      continue;
    }
    if (c < 0x20) return false;
    const std::size_t l =
        detail::sequence_utf8(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(fin_));
    // A length of 0 means the bytes at the cursor are not a well-formed UTF-8 sequence.
    if (l == 0) return false;
    if (sortie) sortie->append(p_, l);
    p_ += l;
  }
}

// A leading zero ends the integer part, so for "01" only "0" is taken, and the caller then meets
// an unexpected '1' and refuses it. A fraction or an exponent must have at least one digit.
bool LecteurJson::nombre() {
  const char* debut = p_;
  (void)prendre('-');
  if (!prendre('0')) {
    if (p_ == fin_ || *p_ < '1' || *p_ > '9') return false;
    while (p_ != fin_ && chiffre(*p_)) ++p_;
  }
  if (prendre('.')) {
    if (p_ == fin_ || !chiffre(*p_)) return false;
    while (p_ != fin_ && chiffre(*p_)) ++p_;
  }
  if (p_ != fin_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ != fin_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == fin_ || !chiffre(*p_)) return false;
    while (p_ != fin_ && chiffre(*p_)) ++p_;
  }
  return nombre_fini(debut, p_);
}

// The stack length is the current nesting depth. Because it is checked before the push, with a
// limit of 512 the 512th open container is accepted and the 513th is refused.
bool LecteurJson::sauter_valeur(std::size_t profondeur_max) {
  // The open containers, innermost last: '{' or '['. No recursion, whatever the nesting.
  std::string pile;
  for (;;) {
    // A value is expected here.
    blancs();
    bool valeur_finie = false;
    // Anything else goes to `nombre`, including the end of the text, where `courant()` gives '\0'
    // and `nombre` fails.
    switch (courant()) {
      case '{':
      case '[': {
        const char ouvrant = *p_++;
        if (pile.size() >= profondeur_max) return false;
        pile.push_back(ouvrant);
        blancs();
        // An empty container closes at once. A non-empty object must begin with a name and a
        // colon, so that the next turn reads a value.
        if (prendre(ouvrant == '{' ? '}' : ']')) {
          pile.pop_back();
          valeur_finie = true;
        } else if (ouvrant == '{') {
          if (!chaine(nullptr)) return false;
          blancs();
          if (!prendre(':')) return false;
        }
        break;
      }
      case '"':
        if (!chaine(nullptr)) return false;
        valeur_finie = true;
        break;
      case 't':
        if (!mot("true")) return false;
        valeur_finie = true;
        break;
      case 'f':
        if (!mot("false")) return false;
        valeur_finie = true;
        break;
      case 'n':
        if (!mot("null")) return false;
        valeur_finie = true;
        break;
      default:
        if (!nombre()) return false;
        valeur_finie = true;
        break;
    }
    // A container was just opened, so its first value comes next.
    if (!valeur_finie) continue;
    // After a value: close containers until one expects another value.
    for (;;) {
      if (pile.empty()) return true;
      blancs();
      const char ouvrant = pile.back();
      if (prendre(',')) {
        if (ouvrant == '{') {
          blancs();
          if (!chaine(nullptr)) return false;
          blancs();
          if (!prendre(':')) return false;
        }
        break;
      }
      // The closer must match the innermost opener, so "[1}" is refused. When the stack empties,
      // the whole value has been skipped.
      if (!prendre(ouvrant == '{' ? '}' : ']')) return false;
      pile.pop_back();
    }
  }
}

// A value that is not a text is refused, and so is a trailing comma, because `chaine` then needs a
// quote. On failure, `sortie` may already hold the members read before it.
bool LecteurJson::objet_de_textes(DictionnaireSecret& sortie) {
  if (!prendre('{')) return false;
  blancs();
  if (prendre('}')) return true;
  for (;;) {
    ChaineSecrete nom, valeur;
    if (!chaine(&nom)) return false;
    blancs();
    if (!prendre(':')) return false;
    blancs();
    if (courant() != '"' || !chaine(&valeur)) return false;
    sortie.insert_or_assign(std::move(nom), std::move(valeur));
    blancs();
    if (prendre(',')) {
      blancs();
      continue;
    }
    return prendre('}');
  }
}

// Any failure yields nothing; the partly filled dictionary is released with it.
std::optional<DictionnaireSecret> lire_dictionnaire(std::string_view texte) {
  LecteurJson l(texte);
  l.bom();
  l.blancs();
  DictionnaireSecret d;
  if (!l.objet_de_textes(d)) return std::nullopt;
  l.blancs();
  if (!l.fini()) return std::nullopt;
  return d;
}

TexteClair texte_canonique(const DictionnaireSecret& d) {
  // The count is two braces, plus n-1 commas, plus each escaped name and value, plus 5 for four
  // quotes and a colon. For {"a":"b"}, 2+0+1+1+5=9, so the closing brace lands on the last index.
  std::size_t longueur = 2 + (d.empty() ? 0 : d.size() - 1);
  // Decoded texts are valid UTF-8: their escaped lengths always exist.
  for (const auto& [nom, valeur] : d)
    longueur += *detail::longueur_echappee({nom.data(), nom.size()}) +
                *detail::longueur_echappee({valeur.data(), valeur.size()}) + 5;
  TexteClair t;
  std::string& s = t.texte();
  s.resize(longueur);
  char* o = s.data();
  *o++ = '{';
  bool premier = true;
  for (const auto& [nom, valeur] : d) {
    if (!premier) *o++ = ',';
    premier = false;
    *o++ = '"';
    o = detail::ecrire_echappe({nom.data(), nom.size()}, o);
    std::memcpy(o, "\":\"", 3);
    o += 3;
    o = detail::ecrire_echappe({valeur.data(), valeur.size()}, o);
    *o++ = '"';
  }
  *o = '}';
  return t;
}

TexteClair texte_indente(const DictionnaireSecret& d) {
  // The count below assumes at least one member; an empty dictionary takes the form dump(2) gives
  // it.
  if (d.empty()) return TexteClair(std::string("{}"));
  // "{\n", then per member: two spaces, "name": "value", and ",\n" or "\n", then "}".
  std::size_t longueur = 3;
  for (const auto& [nom, valeur] : d)
    longueur += 2 + *detail::longueur_echappee({nom.data(), nom.size()}) +
                *detail::longueur_echappee({valeur.data(), valeur.size()}) + 6 + 2;
  // For {"a":"b"}, 3+(2+1+1+6+2)-1=14 characters: "{\n", then two spaces, "a": "b", "\n", then
  // "}".
  longueur -= 1;  // the last member ends with "\n" alone
  TexteClair t;
  std::string& s = t.texte();
  s.resize(longueur);
  char* o = s.data();
  std::memcpy(o, "{\n", 2);
  o += 2;
  std::size_t reste = d.size();
  for (const auto& [nom, valeur] : d) {
    std::memcpy(o, "  \"", 3);
    o += 3;
    o = detail::ecrire_echappe({nom.data(), nom.size()}, o);
    std::memcpy(o, "\": \"", 4);
    o += 4;
    o = detail::ecrire_echappe({valeur.data(), valeur.size()}, o);
    *o++ = '"';
    if (--reste > 0) *o++ = ',';
    *o++ = '\n';
  }
  *o = '}';
  return t;
}

TexteClair litteral_json(std::string_view texte) {
  TexteClair t;
  std::string& s = t.texte();
  // The escaped length plus the two quotes; dereferencing the length relies on `texte` being valid
  // UTF-8.
  s.resize(*detail::longueur_echappee(texte) + 2);
  s.front() = '"';
  char* fin = detail::ecrire_echappe(texte, s.data() + 1);
  *fin = '"';
  return t;
}

}  // namespace zelmo::coffre
