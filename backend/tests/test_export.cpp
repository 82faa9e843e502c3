// Proposed file names: cleaning, and decoding of the "x-nom-fichier" header.
#include <gtest/gtest.h>

#include "export/nom_fichier.hpp"

namespace zelmo::tests {
namespace {

using exportation::decoder_entete_nom_fichier;
using exportation::nettoyer_nom_fichier;

TEST(NomFichier, Nettoyage) {
  const std::string cent_trente = std::string(125, 'a') + "bcdef";
  struct Cas {
    std::string nom;
    std::string attendu;
  };
  const Cas cas[] = {
      {"Évaluation: S3/DNO2?", "Évaluation- S3-DNO2-"},
      {"  ..rapport..  ", "rapport"},
      {" . . ", "export-zelmo"},
      {"", "export-zelmo"},
      {"\u00A0\u3000fiche.docx\u2003", "fiche.docx"},             // Unicode white space trimmed
      {"\tfiche\n", "-fiche-"},                                     // replaced before trimming
      {"a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
      {std::string("a\0b", 3), "a-b"},
      {"a\x7f" "b\u0085c\u009fd\u00a0e", "a-b-c-d\u00a0e"},          // C1 controls, not the no-break space
      {"..  .fichier. .", ".fichier."},                           // one pass each: inner dots stay
      {cent_trente, std::string(120, 'a')},                       // cut to 120 characters first
      {std::string(119, 'a') + " .x", std::string(119, 'a')},     // the cut leaves " ", then trimmed
      {std::string(120, 'e') + "\xC3\xA9", std::string(120, 'e')},
      {std::string(60, 'e') + std::string(70, '.') , std::string(60, 'e')},
      {"😀.zelmo", "😀.zelmo"},
      // Replacement character and non-characters, as the controls
      {"a\uFFFDb", "a-b"},
      {"a\uFFFEb\uFFFFc", "a-b-c"},
      {"\uFDCF\uFDD0x\uFDEF\uFDF0", "\uFDCF-x-\uFDF0"},         // U+FDD0–U+FDEF only
      {"\uFFFC\U0001FFFD\U0001FFFEa\U00020000", "\uFFFC\U0001FFFD-a\U00020000"},  // plane boundary
      {"a\U0001FFFF\U0008FFFE\U0010FFFEb\U0010FFFF", "a---b-"},     // every plane, the last included
      {"\uFFFD\uFFFE\U0001FFFF\uFDD0", "----"},                     // only these: not empty, as "\t\n"
      {" \uFFFE fiche \uFFFF ", "- fiche -"},                          // replaced before trimming
  };
  for (const auto& c : cas) EXPECT_EQ(nettoyer_nom_fichier(c.nom), c.attendu) << c.nom;
  // 120 characters, not bytes.
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "é";
  EXPECT_EQ(nettoyer_nom_fichier(accents).size(), 240u);
}

TEST(NomFichier, DecodageDeLEntete) {
  struct Cas {
    std::optional<std::string> entete;
    std::string attendu;
  };
  const Cas cas[] = {
      {std::nullopt, ""},
      {"", ""},
      {"%41", "A"},
      {"%", "%"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"100%", "100%"},
      {"%FF", "\uFFFD"},
      {"%ff%41", "\uFFFDA"},
      {"%C3%A9valuation", "évaluation"},
      {"%c3%a9", "é"},
      {"%E2%82", "\uFFFD"},          // truncated sequence: one replacement character
      {"%C3%28", "\uFFFD("},
      {"%ED%A0%80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate is ill-formed
      {"%2541", "%41"},              // decoded once only
      {"a+b c\td", "a+b c\td"},      // tab and printable ASCII as they are
      {"\xC3\xA9t\xC3\xA9", ""},     // raw non-ASCII bytes: the header is ignored
      {"a\rb", ""},
      {"a\x7f", ""},
      {"%F0%9F%98%80", "😀"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(decoder_entete_nom_fichier(c.entete), c.attendu) << (c.entete ? *c.entete : "(absent)");
  // Decoded, then cleaned: what the save dialog suggests.
  EXPECT_EQ(nettoyer_nom_fichier(decoder_entete_nom_fichier("\xC3\xA9t\xC3\xA9.docx")), "export-zelmo");
  EXPECT_EQ(nettoyer_nom_fichier(decoder_entete_nom_fichier("%C3%89valuation%3A%20S3%2FDNO2%3F")),
            "Évaluation- S3-DNO2-");
  EXPECT_EQ(nettoyer_nom_fichier(decoder_entete_nom_fichier("%FFnote%EF%BF%BF")), "-note-");
}

}  // namespace
}  // namespace zelmo::tests
