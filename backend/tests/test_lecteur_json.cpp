// The reader of any writer's JSON for secrets: it accepts and reads what nlohmann's parser does
// (objects of texts; any value when skipped), except what follows a NUL byte, and it never recurses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "coffre/lecteur_json.hpp"
#include "commandes/canal.hpp"

namespace zelmo::tests {
namespace {

using Json = nlohmann::json;
using namespace zelmo::coffre;

// True only for a JSON object whose every member is a string; an empty object qualifies. It shapes
// nlohmann's result here and judges dictionary arguments in the DOM decoding further down.
bool objet_de_textes(const Json& j) {
  if (!j.is_object()) return false;
  for (const auto& v : j)
    if (!v.is_string()) return false;
  return true;
}

// What nlohmann reads from the text, as a dictionary of texts, or nothing.
std::optional<std::map<std::string, std::string>> selon_nlohmann(std::string_view texte) {
  // With no callback and exceptions turned off, malformed text gives a discarded value instead of
  // throwing.
  const Json j = Json::parse(texte.begin(), texte.end(), nullptr, false);
  if (j.is_discarded() || !objet_de_textes(j)) return std::nullopt;
  std::map<std::string, std::string> m;
  for (const auto& [k, v] : j.items()) m[k] = v.get<std::string>();
  return m;
}

// Converting the reader's entries into owned std::string gives both sides the same std::map type,
// so the tests compare verdict and content with a single ==.
std::optional<std::map<std::string, std::string>> selon_lecteur(std::string_view texte) {
  auto d = lire_dictionnaire(texte);
  if (!d) return std::nullopt;
  std::map<std::string, std::string> m;
  for (const auto& [k, v] : *d) m[std::string(k.data(), k.size())] = std::string(v.data(), v.size());
  return m;
}

// Edge texts: blanks around the object, every simple escape, lone and paired surrogates, raw
// control bytes and ill-formed UTF-8, a byte order mark, non-string members, other top-level
// types, trailing content and truncated input. Only agreement with nlohmann is required, not a
// fixed verdict per text. The vector is static, so it is built once.
const std::vector<std::string>& textes_limites() {
  static const std::vector<std::string> cas = {
      "{}",
      " \t\r\n{ \t\r\n} \t\r\n",
      R"({"a":"b"})",
      R"({"b":"2","a":"1"})",
      R"({"a":"1","a":"2"})",
      R"({"a":"\"\\\/\b\f\n\r\t"})",
      R"({"a":"\u00e9\u00E9\u20AC\ud83d\ude00"})",
      R"({"\u0061":"\u0000"})",
      R"({"a":"\ud800"})",
      R"({"a":"\udc00"})",
      R"({"a":"\ud800\u0041"})",
      R"({"a":"\ud800x"})",
      R"({"a":"\x"})",
      R"({"a":"\u12"})",
      R"({"a":"\u12G4"})",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\x7f\"}",
      "{\"a\":\"\xc3\xa9\"}",
      "{\"a\":\"\xc3\"}",
      "{\"a\":\"\xc0\x80\"}",
      "{\"a\":\"\xed\xa0\x80\"}",
      "{\"a\":\"\xf4\x90\x80\x80\"}",
      "{\"a\":\"\xf0\x9f\x98\x80\"}",
      "\xef\xbb\xbf{}",
      "\xef\xbb{}",
      R"({"a":1})",
      R"({"a":null})",
      R"({"a":["b"]})",
      R"({"a":{"b":"c"}})",
      R"([])",
      R"("a")",
      R"({"a":"b",})",
      R"({,"a":"b"})",
      R"({"a" "b"})",
      R"({"a":"b"} {})",
      R"({"a":"b"}x)",
      R"({'a':'b'})",
      R"({"a":"b"/**/})",
      "",
      "{",
      R"({"a)",
      R"({"a":"b)",
  };
  return cas;
}

TEST(LecteurJson, DictionnaireCommeNlohmann) {
  // Comparing the optionals checks both the verdict and, when accepted, every key and value.
  for (const auto& t : textes_limites()) EXPECT_EQ(selon_lecteur(t), selon_nlohmann(t)) << t;
}

// nlohmann stops at a NUL byte between tokens; nothing but blanks may follow the value here.
TEST(LecteurJson, RienApresLaValeurPasMemeUnOctetNul) {
  // Lengths are given explicitly because a literal would stop at its NUL: 11 is the nine bytes of
  // {"a":"b"} plus the NUL and the x.
  for (const auto& t : {std::string("{}\0", 3), std::string("{\"a\":\"b\"}\0x", 11), std::string("{} \0 ", 5)}) {
    EXPECT_TRUE(selon_nlohmann(t).has_value());
    EXPECT_FALSE(selon_lecteur(t).has_value());
  }
}

// Nesting is refused at once in a dictionary, and skipped without recursion elsewhere.
TEST(LecteurJson, ImbricationSansRecursion) {
  // 200000 nested arrays would exhaust the stack of a recursive reader; inside a dictionary a
  // value that is not a string is refused before any descent.
  const std::string profond = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_FALSE(lire_dictionnaire(profond).has_value());
  const std::string tableaux = std::string(200000, '[') + std::string(200000, ']');
  LecteurJson l(tableaux);
  // With its default bound, sauter_valeur refuses this depth; that the call returns at all shows
  // the skip does not recurse.
  EXPECT_FALSE(l.sauter_valeur());  // beyond the bound
  const std::string raisonnable = std::string(500, '[') + "{\"a\":[1,{\"b\":null}]}" + std::string(500, ']');
  LecteurJson m(raisonnable);
  // 500 arrays plus three more levels inside stays under the bound of 1000 passed here; fini then
  // confirms the whole text was consumed.
  EXPECT_TRUE(m.sauter_valeur(1000));
  EXPECT_TRUE(m.fini());
}

// Any value, skipped: accepted exactly when nlohmann accepts it (numbers included: a value that
// overflows a double is refused, one that underflows is zero).
TEST(LecteurJson, SauterUneValeurCommeNlohmann) {
  // Numbers with leading zeros, missing digits, explicit plus signs, hex, non-finite names, values
  // at and just past the largest double, and long mantissas whose exponent brings them back into
  // range, beside literals, containers and stray commas.
  const std::vector<std::string> cas = {
      "0", "-0", "12", "-12", "1.5", "1e5", "1E+5", "1e-5", "-0.0e0", "01", "1.", ".5", "-", "+1", "1e", "1e+",
      "0x10", "NaN", "Infinity", "1e308", "1e309", "1.7976931348623157e308", "1.7976931348623159e308",
      "1e-400", "123456789012345678901234567890", std::string(400, '9'), "0." + std::string(400, '0') + "1e400",
      "1" + std::string(400, '0') + "e-100", "true", "false", "null", "tru", "nul", "True", "[]", "[1,2]", "[1,]",
      "[,1]", "{}", "{\"a\":1}", "{\"a\":1,}", "{\"a\"}", "{1:2}", "[[[]]]", "[[[]]", "[{}, {\"a\": [true, null]}]",
      "\"\\u0000\"", "\"\\ud800\"", " 1 ", "[1 2]", "{\"a\":1 \"b\":2}"};
  for (const auto& v : cas) {
    // nlohmann's verdict, with exceptions off, is the reference for each text.
    const bool selon_n = !Json::parse(v, nullptr, false).is_discarded();
    LecteurJson l(v);
    // Blanks are skipped on both sides of the value, as nlohmann allows, and fini then refuses
    // anything left over.
    l.blancs();
    bool lu = l.sauter_valeur();
    l.blancs();
    lu = lu && l.fini();
    EXPECT_EQ(lu, selon_n) << v;
  }
}

TEST(LecteurJson, EcrituresCanoniqueIndenteeEtLitterale) {
  // Keys out of order, escapes, a control character and an empty key; both writers must match
  // nlohmann's dump of the same text, whose object is a sorted std::map, so the canonical form has
  // sorted keys.
  const auto d = lire_dictionnaire(R"({"b":"\u00e9\n\"","a":"\u0001","":""})");
  ASSERT_TRUE(d);
  const Json j = Json::parse(R"({"b":"\u00e9\n\"","a":"\u0001","":""})");
  EXPECT_EQ(texte_canonique(*d).texte(), j.dump());
  // Two-space indentation with non-ASCII characters not escaped, the form dump(2, ' ', false)
  // gives.
  EXPECT_EQ(texte_indente(*d).texte(), j.dump(2, ' ', false));
  // An empty dictionary must come out exactly as nlohmann indents an empty object.
  EXPECT_EQ(texte_indente(DictionnaireSecret{}).texte(), Json::object().dump(2));
  EXPECT_EQ(texte_canonique(DictionnaireSecret{}).texte(), "{}");
  // litteral_json writes one string as a quoted JSON literal; it must agree with nlohmann for
  // quotes, backslash, newline, a control byte, '/', non-ASCII and tab.
  for (const auto& t : {std::string(""), std::string("é\"\\\n\x1f/"), std::string(100, 'x') + "\t"})
    EXPECT_EQ(litteral_json(t).texte(), Json(t).dump()) << t;
}

// Random texts in the shapes other writers produce: read alike.
TEST(LecteurJson, TextesAuHasard) {
  // A fixed seed makes the 500 texts identical on every run, so a failure can be reproduced.
  std::mt19937 hasard(7);
  const std::vector<std::string> morceaux = {"a", "é", "\\n", "\\u00e9", "\\ud83d\\ude00", "\\\"", "\\/", " ", "\\u0000",
                                             "\xe2\x82\xac", "\\t", "z"};
  for (int i = 0; i < 500; ++i) {
    std::string t = "{";
    // Zero to five members, each key and value made of zero to four pieces, with separators with
    // or without spaces; equal keys can arise by chance, which checks that both readers keep the
    // same value for a duplicate.
    const int n = static_cast<int>(hasard() % 6);
    for (int m = 0; m < n; ++m) {
      if (m > 0) t += hasard() % 2 ? "," : " , ";
      for (int k = 0; k < 2; ++k) {
        t += "\"";
        const int longueur = static_cast<int>(hasard() % 5);
        for (int c = 0; c < longueur; ++c) t += morceaux[hasard() % morceaux.size()];
        t += "\"";
        if (k == 0) t += hasard() % 2 ? ":" : " : ";
      }
    }
    t += "}";
    EXPECT_EQ(selon_lecteur(t), selon_nlohmann(t)) << t;
  }
}

// The channel's general argument decoding: the same verdicts and values as a DOM of the body.
TEST(LecteurJson, ArgumentsDuCanalCommeUnDom) {
  using namespace commandes;
  // Only its decoder is used here; nothing is dispatched.
  Repartiteur r(1, 1);
  // Command "c" takes one text and one dictionary of texts; the bodies below add extra members of
  // any shape, duplicates, wrong types, missing arguments, trailing text, a byte order mark, bad
  // escapes, invalid UTF-8, overflowing and underflowing numbers, nesting and an empty body.
  Commande c{"c", {{"motDePasse", TypeArgument::Texte}, {"entrees", TypeArgument::DictionnaireTextes}}, Voie::Rapide,
             false, nullptr};
  const std::vector<std::string> corps = {
      R"({"motDePasse":"m","entrees":{"a":"1"}})",
      R"({"motDePasse":"m\u00e9\ud83d\ude00","entrees":{"a":"\n"},"session":{"x":[1,2,{"y":null}]},"n":-1.5e3})",
      R"({"motDePasse":"m","motDePasse":"n","entrees":{},"entrees":{"b":"2"}})",
      R"({"motDePasse":1,"entrees":{}})",
      R"({"motDePasse":"m","entrees":{"a":1}})",
      R"({"motDePasse":"m"})",
      R"({"entrees":{}})",
      R"({"motDePasse":"m","entrees":{},"x":1e999})",
      R"({"motDePasse":"m","entrees":{},"x":1e-999})",
      R"({"motDePasse":"m","entrees":{}} x)",
      R"({"motDePasse":"m","entrees":{}})" + std::string(" \n"),
      "\xef\xbb\xbf{\"motDePasse\":\"m\",\"entrees\":{}}",
      R"(["motDePasse"])",
      R"({"motDePasse":"\ud800","entrees":{}})",
      "{\"motDePasse\":\"\xff\",\"entrees\":{}}",
      R"({"motDePasse":"m","entrees":{},"profond":)" + std::string(100, '[') + std::string(100, ']') + "}",
      "",
  };
  const auto selon_dom = [&](const std::string& t) -> std::variant<Appel, std::string> {
    // The decoding as it was made through a DOM.
    Json recu = t.empty() ? Json::object() : Json::parse(t, nullptr, false);
    if (recu.is_discarded() || !recu.is_object()) return phrase_arguments_illisibles("c");
    Appel a{"c"};
    for (const auto& arg : c.arguments) {
      // Only declared arguments are looked up; other members are ignored whatever their type.
      auto it = recu.find(arg.nom);
      if (it == recu.end()) return phrase_argument_manquant("c", arg.nom);
      const bool bon = arg.type == TypeArgument::Texte ? it->is_string() : objet_de_textes(*it);
      if (!bon) return phrase_argument_mal_type("c", arg.nom);
      // The JSON value itself is stored, so the arguments compare equal to what decoder fills in.
      a.arguments[arg.nom] = *it;
    }
    return a;
  };
  for (const auto& t : corps) {
    auto attendu = selon_dom(t);
    auto lu = r.decoder(c, Corps{std::vector<unsigned char>(t.begin(), t.end()), false, std::nullopt});
    // Index 0 is a decoded Appel and 1 an error phrase; both sides must agree on which before the
    // content is compared.
    ASSERT_EQ(lu.index(), attendu.index()) << t;
    if (auto* phrase = std::get_if<std::string>(&lu)) {
      EXPECT_EQ(*phrase, std::get<std::string>(attendu)) << t;
    } else {
      EXPECT_EQ(std::get<Appel>(lu).arguments, std::get<Appel>(attendu).arguments) << t;
    }
  }
}

}  // namespace
}  // namespace zelmo::tests
