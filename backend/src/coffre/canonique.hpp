// The canonical text of the entries, and the fast readers that spare large dictionaries a DOM.
//
// The canonical text is what the vault seals and what the page receives: a compact JSON object,
// members in ascending byte order of their names, no duplicated name, every value a text, and
// every text escaped exactly as nlohmann's dump writes it (\" \\ \b \f \n \r \t, \u00xx in lower
// case for the other control characters, everything else as UTF-8). Parsing such a text and
// serialising it again gives it back byte for byte.
//
// The readers here take only a strict subset of JSON (objects of texts, canonical escapes). They
// answer "not taken" for anything else, valid or not, and their callers then take the general
// path (nlohmann's parser), which keeps every answer as it was.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "coffre/secret.hpp"

namespace zelmo::coffre {

// Whether `texte` is exactly the canonical text of a dictionary of texts.
[[nodiscard]] bool est_canonique(std::string_view texte);

// The canonical text of a DOM dictionary of texts, in two steps so that it can be written where it
// will be sealed: its length, or nothing for a value that is not a text or for invalid UTF-8 (where
// nlohmann's strict dump throws); then the text itself, into exactly that many bytes.
std::optional<std::size_t> longueur_canonique(const nlohmann::json& entrees);
void ecrire_canonique(const nlohmann::json& entrees, char* sortie);
// Both, into a text of its own.
std::optional<TexteClair> texte_canonique(const nlohmann::json& entrees);

// Whether every byte stands for itself inside a JSON text: ASCII, no control character, no quote
// or backslash. Eight bytes at a time.
[[nodiscard]] bool sans_echappement(std::string_view texte);

// One member of an object of texts, as its two raw tokens (between the quotes, still escaped).
struct MembreBrut {
  std::string_view nom;
  std::string_view valeur;
  bool nom_echappe = false;  // the name holds an escape: compared once decoded
};

// A cursor over JSON text for the fast paths.
class LecteurRapide {
 public:
  explicit LecteurRapide(std::string_view texte) : p_(texte.data()), fin_(texte.data() + texte.size()) {}

  void blancs();                             // JSON white space
  [[nodiscard]] bool fini() const { return p_ == fin_; }
  [[nodiscard]] char courant() const { return p_ == fin_ ? '\0' : *p_; }
  [[nodiscard]] bool prendre(char c);        // consumes c if it is next
  // A text token at the cursor: valid JSON with canonical escapes only. `brut` is its content.
  [[nodiscard]] bool chaine(std::string_view& brut, bool& echappe);
  // An object whose values are all texts, blanks allowed; its members appended in file order.
  [[nodiscard]] bool objet_de_textes(std::vector<MembreBrut>& membres);

 private:
  const char* p_;
  const char* fin_;
};

// The text a canonical token stands for.
std::string decoder_chaine(std::string_view brut);

// An object of texts read by LecteurRapide, kept as its members' raw tokens in byte order of their
// names: its canonical text is written on demand, straight where it is wanted (where it is sealed),
// never built apart. Keeps alive the text the tokens lie in (`source`, which wipes it when released).
class DictionnaireCanonique {
 public:
  // Sorts the members; nothing when a name appears twice.
  static std::optional<DictionnaireCanonique> trier(std::vector<MembreBrut> membres,
                                                    std::shared_ptr<const void> source);
  std::size_t longueur() const { return longueur_; }
  void ecrire(char* sortie) const;  // exactly longueur() bytes
  TexteClair texte() const;         // the same, in a text of its own

 private:
  DictionnaireCanonique() = default;
  std::vector<MembreBrut> membres_;
  std::size_t longueur_ = 0;
  std::shared_ptr<const void> source_;
};

// The canonical text of these members (sorted here). Nothing when a name appears twice.
std::optional<TexteClair> canonique_depuis_membres(std::vector<MembreBrut>& membres);

// The byte-level pieces the other JSON readers and writers of the vault share.
namespace detail {
// Offset of the first byte of [p, fin) that may end a plain run inside a JSON text ('"', '\\', a
// control character, a byte of a multi-byte sequence); the length if none.
std::size_t course_ordinaire(const char* p, const char* fin);
// Length of the well-formed UTF-8 sequence at p (first byte at least 0x80), or 0: no overlong
// form, no surrogate, nothing above U+10FFFF (the JSON reader's table).
std::size_t sequence_utf8(const unsigned char* p, const unsigned char* fin);
// The length of a text once escaped as the canonical writer does, or nothing on invalid UTF-8.
std::optional<std::size_t> longueur_echappee(std::string_view texte);
// Writes the text escaped (valid UTF-8 only); answers the end of what it wrote.
char* ecrire_echappe(std::string_view texte, char* sortie);
}  // namespace detail

}  // namespace zelmo::coffre
