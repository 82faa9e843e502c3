// Reading JSON text that carries secrets (decrypted entries, request bodies holding passwords)
// whoever wrote it: every escape, blanks anywhere. It accepts what the general JSON reader
// (nlohmann's) accepts, with one deliberate difference: nothing but blanks may follow the value
// (nlohmann stops at a NUL byte and ignores what follows).
//
// Why not nlohmann's parser: its lexer keeps each token in growing buffers that it frees without
// wiping (a password, an entry, left behind in freed memory), and a DOM of hostile nesting costs a
// recursion per level wherever it is walked. Here texts are decoded into wiping strings, nothing
// else is kept, and nested values are checked and skipped without recursion, to a bounded depth.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "coffre/secret.hpp"

namespace zelmo::coffre {

// A string whose every buffer is wiped when given back (its growth included).
using ChaineSecrete = std::basic_string<char, std::char_traits<char>, AllocateurEffacant<char>>;
// An object of texts, names in byte order (as the canonical text wants them). Its nodes are wiped
// when released, with the short texts stored inside them.
using DictionnaireSecret = std::map<ChaineSecrete, ChaineSecrete, std::less<>,
                                    AllocateurEffacant<std::pair<const ChaineSecrete, ChaineSecrete>>>;

// Nesting deeper than this is refused where a value is skipped (arrays and objects that no reader
// here keeps: an unknown argument of a request).
inline constexpr std::size_t profondeur_max_json = 512;

class LecteurJson {
 public:
  explicit LecteurJson(std::string_view texte) : debut_(texte.data()), p_(texte.data()), fin_(texte.data() + texte.size()) {}

  void bom();     // a leading UTF-8 byte-order mark, skipped as the general reader does
  void blancs();  // JSON white space: space, tab, line feed, carriage return
  [[nodiscard]] bool fini() const { return p_ == fin_; }
  [[nodiscard]] char courant() const { return p_ == fin_ ? '\0' : *p_; }
  [[nodiscard]] bool prendre(char c);
  [[nodiscard]] std::size_t position() const { return static_cast<std::size_t>(p_ - debut_); }
  void revenir(std::size_t position) { p_ = debut_ + position; }

  // A text token at the cursor, decoded (every escape, surrogate pairs joined) and appended to
  // `sortie` when given. Refuses what the general reader refuses: unescaped control characters,
  // ill-formed UTF-8, unknown escapes, lone surrogates.
  [[nodiscard]] bool chaine(ChaineSecrete* sortie);
  // Any JSON value, checked and skipped; deeper nesting than `profondeur_max` is refused.
  [[nodiscard]] bool sauter_valeur(std::size_t profondeur_max = profondeur_max_json);
  // An object whose values are all texts. A name given twice keeps its last value, as the
  // general reader's DOM does.
  [[nodiscard]] bool objet_de_textes(DictionnaireSecret& sortie);

 private:
  [[nodiscard]] bool nombre();
  [[nodiscard]] bool mot(std::string_view m);
  [[nodiscard]] bool hexa4(unsigned& valeur);

  const char* debut_;
  const char* p_;
  const char* fin_;
};

// A whole text that is one object of texts (blanks around it, a leading byte-order mark allowed),
// or nothing for anything else: another value, invalid JSON, a value that is not a text, any
// nesting, anything after the object.
std::optional<DictionnaireSecret> lire_dictionnaire(std::string_view texte);

// The canonical text of a dictionary (compact, names in byte order, the canonical escapes).
TexteClair texte_canonique(const DictionnaireSecret& dictionnaire);
// The same laid out for a reader: two spaces of indentation, a space after each colon (the
// layout of nlohmann's dump(2)).
TexteClair texte_indente(const DictionnaireSecret& dictionnaire);
// A JSON text literal (quotes included) holding `texte`, which must be valid UTF-8.
TexteClair litteral_json(std::string_view texte);

}  // namespace zelmo::coffre
