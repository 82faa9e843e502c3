// The paths that spare the entries a JSON DOM give exactly what the DOM paths give: the canonical
// text against nlohmann's dump, the fast readers against nlohmann's parser, the fast vault reader
// against the strict one, replies as ready text against replies dumped from a DOM. Random cases
// come from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <random>

#include "coffre/canonique.hpp"
#include "coffre/coffre.hpp"
#include "commandes/canal.hpp"
#include "commandes/registre.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::coffre;
using Json = nlohmann::json;

// nlohmann's compact dump, strict on UTF-8: the reference form.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::strict); }

// Random texts rich in what escaping and UTF-8 care about.
class Hasard {
 public:
  explicit Hasard(std::uint32_t graine) : g_(graine) {}
  std::size_t entier(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(g_); }
  std::string texte(std::size_t longueur_max) {
    static const std::vector<std::string> morceaux = {
        "a", "Z", "0", " ", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t", std::string(1, '\0'), "\x01", "\x1f",
        "\x7f", "é", "€", "😀", "«", "—", "{\"id\":\"f1\"}", "\\u0041", "abcdefghijklmnop"};
    std::string t;
    const std::size_t n = entier(longueur_max + 1);
    for (std::size_t i = 0; i < n; ++i) t += morceaux[entier(morceaux.size())];
    return t;
  }
  Json entrees(std::size_t membres_max, std::size_t longueur_max) {
    Json e = Json::object();
    const std::size_t n = entier(membres_max + 1);
    for (std::size_t i = 0; i < n; ++i) e[texte(6)] = texte(longueur_max);
    return e;
  }
  // The same object written by someone else: members in any order, blanks anywhere.
  std::string ecrire_autrement(const Json& e) {
    std::vector<std::pair<std::string, std::string>> membres;
    for (const auto& [k, v] : e.items()) membres.emplace_back(dump(Json(k)), dump(v));
    std::shuffle(membres.begin(), membres.end(), g_);
    auto blanc = [&] { return std::string(" \n\r\t").substr(entier(4), entier(2)); };
    std::string t = blanc() + "{" + blanc();
    for (std::size_t i = 0; i < membres.size(); ++i) {
      if (i > 0) t += "," + blanc();
      t += membres[i].first + blanc() + ":" + blanc() + membres[i].second + blanc();
    }
    return t + "}" + blanc();
  }
  std::mt19937& generateur() { return g_; }

 private:
  std::mt19937 g_;
};

TEST(TexteCanonique, EcritCommeLeDumpDeNlohmann) {
  Hasard h(11);
  for (int essai = 0; essai < 400; ++essai) {
    const Json e = h.entrees(6, 40);
    const auto texte = texte_canonique(e);
    ASSERT_TRUE(texte) << dump(e);
    EXPECT_EQ(texte->texte(), dump(e));
    EXPECT_EQ(longueur_canonique(e), dump(e).size());
    EXPECT_TRUE(est_canonique(texte->texte())) << texte->texte();
  }
  // Long texts go eight bytes at a time: every position of every special byte.
  for (std::size_t n = 0; n < 40; ++n)
    for (const char* special : {"\"", "\\", "\n", "\x01", "é", "😀"}) {
      const Json e = {{std::string(n, 'k') + special, std::string(n, 'v') + special + std::string(n % 9, 'w')}};
      EXPECT_EQ(texte_canonique(e)->texte(), dump(e));
    }
  EXPECT_EQ(texte_canonique(Json::object())->texte(), "{}");
}

TEST(TexteCanonique, RefuseCeQueLeDumpStrictRefuse) {
  for (const Json& e : {Json{{"a", "\xff"}}, Json{{"\xc3", "b"}}, Json{{"a", "\xed\xa0\x80"}}, Json{{"a", "\xc0\xaf"}},
                        Json{{"a", "\xf4\x90\x80\x80"}}, Json{{"a", 1}}, Json::array({"a"})}) {
    EXPECT_FALSE(longueur_canonique(e)) << e.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_FALSE(texte_canonique(e));
  }
}

TEST(TexteCanonique, ReconnaitSeulementLaFormeCanonique) {
  for (const char* t : {"{}", R"({"":""})", R"({"a":"1","b":"2"})", R"({"a":"\"\\\b\f\n\r\t\u0000\u001f/"})",
                        "{\"a\":\"\x7f é €😀\"}",
                        // Names compare as decoded bytes: \u0001 (0x01) before \n (0x0A), though
                        // their escapes compare the other way.
                        R"({"\u0001":"2","\n":"1"})"}) {
    EXPECT_TRUE(est_canonique(t)) << t;
    EXPECT_EQ(dump(Json::parse(t)), t);
  }
  for (const char* t : {"", " {}", "{} ", "{ }", R"({"b":"1","a":"2"})", R"({"a":"1","a":"2"})", R"({"a": "1"})",
                        R"({"a":"\/"})", R"({"a":"\u00e9"})", R"({"a":"\u001F"})", R"({"a":"\u0008"})",
                        R"({"a":"\u000a"})", R"({"a":1})", R"({"a":"1",})", R"({"a":"1"}x)", "{\"a\":\"\x01\"}",
                        "{\"a\":\"\xff\"}", "{\"a\":\"\xc3\"}", R"({"a":"1")", R"(["a"])", R"({"a":"\ud83d\ude00"})",
                        R"({"\n":"1","\u0001":"2"})"}) {
    EXPECT_FALSE(est_canonique(t)) << t;
  }
}

TEST(TexteCanonique, CeQuIlReconnaitSeRelitALIdentique) {
  // Damaged variants of canonical texts: whatever the check takes, nlohmann reads as an object of
  // texts and dumps back to the same bytes.
  Hasard h(12);
  int pris = 0;
  for (int essai = 0; essai < 3000; ++essai) {
    std::string t = dump(h.entrees(4, 12));
    const std::size_t changements = h.entier(3);
    for (std::size_t i = 0; i < changements && !t.empty(); ++i) {
      const std::size_t pos = h.entier(t.size());
      switch (h.entier(3)) {
        case 0: t[pos] = static_cast<char>(h.entier(256)); break;
        case 1: t.erase(pos, 1); break;
        default: t.insert(pos, 1, "\"\\{},: u0a\x80"[h.entier(12)]); break;
      }
    }
    if (!est_canonique(t)) continue;
    ++pris;
    const Json relu = Json::parse(t, nullptr, false);
    ASSERT_TRUE(relu.is_object()) << t;
    for (const auto& v : relu) ASSERT_TRUE(v.is_string()) << t;
    ASSERT_EQ(dump(relu), t);
  }
  EXPECT_GT(pris, 1000);
}

TEST(LecteurRapide, ObjetDeTextesCommeNlohmann) {
  Hasard h(13);
  for (int essai = 0; essai < 400; ++essai) {
    const Json e = h.entrees(6, 30);
    const std::string ecrit = h.ecrire_autrement(e);
    LecteurRapide l(ecrit);
    l.blancs();
    std::vector<MembreBrut> membres;
    ASSERT_TRUE(l.objet_de_textes(membres)) << ecrit;
    l.blancs();
    EXPECT_TRUE(l.fini());
    const auto canonique = canonique_depuis_membres(membres);
    ASSERT_TRUE(canonique);
    EXPECT_EQ(canonique->texte(), dump(e));
  }
  // A name twice: not taken (the general reader keeps the last one).
  std::vector<MembreBrut> membres;
  LecteurRapide l(R"({"a":"1","b":"2","a":"3"})");
  ASSERT_TRUE(l.objet_de_textes(membres));
  EXPECT_FALSE(canonique_depuis_membres(membres));
  // Escapes the writer does not make are left to the general reader.
  for (const char* t : {R"({"a":"\/"})", R"({"a":"\u00e9"})", R"({"a":"\uD83D\uDE00"})", R"({"a":1})", R"({"a":["x"]})"}) {
    std::vector<MembreBrut> m;
    LecteurRapide autre(t);
    EXPECT_FALSE(autre.objet_de_textes(m)) << t;
  }
}

TEST(LecteurRapide, NePrendRienQueNlohmannRefuse) {
  Hasard h(14);
  int pris = 0;
  for (int essai = 0; essai < 6000; ++essai) {
    std::string t = h.ecrire_autrement(h.entrees(4, 10));
    const std::size_t changements = 1 + h.entier(2);
    for (std::size_t i = 0; i < changements && !t.empty(); ++i) {
      const std::size_t pos = h.entier(t.size());
      if (h.entier(2) == 0) t[pos] = static_cast<char>(h.entier(256));
      else t.insert(pos, 1, "\"\\{},: \x80\xc3"[h.entier(10)]);
    }
    LecteurRapide l(t);
    l.blancs();
    std::vector<MembreBrut> membres;
    if (!l.objet_de_textes(membres)) continue;
    l.blancs();
    if (!l.fini()) continue;
    auto canonique = canonique_depuis_membres(membres);
    if (!canonique) continue;
    ++pris;
    const Json relu = Json::parse(t, nullptr, false);
    ASSERT_FALSE(relu.is_discarded()) << t;
    ASSERT_EQ(canonique->texte(), dump(relu)) << t;
  }
  EXPECT_GT(pris, 500);
}

// --- The channel: a canonical-text argument against the same argument as a DOM.

std::pair<bool, std::string> appeler(commandes::Repartiteur& r, const std::string& nom, const std::string& corps) {
  std::promise<std::pair<bool, std::string>> promesse;
  r.repartir(
      nom,
      [corps] { return commandes::Corps{std::vector<unsigned char>(corps.begin(), corps.end()), false, std::nullopt}; },
      commandes::Repondeur([&](bool succes, std::string json) { promesse.set_value({succes, std::move(json)}); }));
  return promesse.get_future().get();
}

TEST(CanalCanonique, MemesEntreesMemesRefusQueLeDom) {
  using namespace commandes;
  Repartiteur r(2, 2);
  auto reponse = [](Appel& a) {
    auto it = a.dictionnaires.find("entrees");
    if (it != a.dictionnaires.end()) return Reponse::ok_brut(it->second.texte());
    return Reponse::ok(a.arguments);
  };
  // The two commands answer the same JSON value: {"entrees":…,"cle":…} from the DOM, or the
  // canonical text of the entries followed by the other argument.
  r.enregistrer({"texte", {{"entrees", TypeArgument::DictionnaireTextesCanonique}, {"cle", TypeArgument::Texte}},
                 Voie::Rapide, false, [reponse](Appel& a) {
                   Reponse entrees = reponse(a);
                   if (!entrees.brut) return Reponse::ok(a.arguments);
                   return Reponse::ok({{"entrees", Json::parse(entrees.brut->texte())}, {"cle", a.arguments["cle"]}});
                 }});
  r.enregistrer({"dom", {{"entrees", TypeArgument::DictionnaireTextes}, {"cle", TypeArgument::Texte}}, Voie::Rapide,
                 false, [](Appel& a) { return Reponse::ok(a.arguments); }});
  std::vector<std::string> corps = {
      R"({"entrees":{"b":"2","a":"1"},"cle":"k"})",
      " {\n\t\"cle\" : \"k\\n\\\"\" ,\r\"entrees\":{ } } ",
      R"({"entrees":{"a":"1"},"cle":"k","session":"ignorée","autre":{"x":"y"}})",
      R"({"entrees":{"a":"1"},"cle":"k","nombre":12,"liste":[1],"vrai":true,"rien":null})",
      R"({"entrees":{"a":"1"},"entrees":{"b":"2"},"cle":"k"})",
      R"({"entrees":{"a":"1","a":"2"},"cle":"k"})",
      R"({"entr\u0065es":{"a":"1"},"cle":"k"})",
      R"({"entrees":{"a":"\/\u00e9"},"cle":"\u00e9"})",
      R"({"entrees":{"a":1},"cle":"k"})",
      R"({"entrees":"pas un objet","cle":"k"})",
      R"({"entrees":{"a":"1"}})",
      R"({"cle":{"a":"1"},"entrees":{}})",
      R"({"entrees":{"a":"1"},"cle":"k"} x)",
      R"({"entrees":{"a":"1"},"cle":"k")",
      "\xef\xbb\xbf{\"entrees\":{},\"cle\":\"k\"}",
      R"([{"entrees":{}}])",
      "{\"entrees\":{\"a\":\"\xff\"},\"cle\":\"k\"}",
      "",
  };
  Hasard h(15);
  for (int i = 0; i < 200; ++i)
    corps.push_back("{\"cle\":" + dump(Json(h.texte(8))) + ",\"entrees\":" + h.ecrire_autrement(h.entrees(5, 20)) + "}");
  for (const auto& c : corps) {
    const auto [ok_texte, json_texte] = appeler(r, "texte", c);
    const auto [ok_dom, json_dom] = appeler(r, "dom", c);
    EXPECT_EQ(ok_texte, ok_dom) << c;
    if (ok_dom) {
      EXPECT_EQ(json_texte, json_dom) << c;
    } else {
      // The same sentence, with the command's name in it.
      EXPECT_EQ(Json::parse(json_texte).get<std::string>(),
                [&] {
                  std::string s = Json::parse(json_dom).get<std::string>();
                  return s.replace(s.find("« dom »"), std::string("« dom »").size(), "« texte »");
                }())
          << c;
    }
  }
}

TEST(CanalCanonique, UneReponsePretePartTelleQuelle) {
  using namespace commandes;
  const std::string texte = R"({"a":"é\n"})";
  std::string recu;
  bool succes = false;
  {
    Repondeur r([&](bool s, std::string j) {
      succes = s;
      recu = std::move(j);
    });
    r.repondre(Reponse::ok_brut(TexteClair(texte)));
  }
  EXPECT_TRUE(succes);
  EXPECT_EQ(recu, texte);
  const Reponse garde = Reponse::ok_brut(TexteClair(texte));
  Repondeur copie([&](bool, std::string j) { recu = std::move(j); });
  copie.repondre(garde);
  EXPECT_EQ(recu, texte);
  EXPECT_EQ(garde.brut->texte(), texte);
}

// --- The vault: reading the written form, and plain texts another writer may have made.

TEST(FormeEcrite, LaLectureRapideLitCommeLeLecteurStrict) {
  // A leading blank keeps a file off the fast path without changing what it says.
  const fs::path vecteurs = fs::path(ZELMO_DOCS) / "vecteurs";
  std::vector<std::string> fichiers;
  for (const auto& entree : fs::directory_iterator(vecteurs))
    if (entree.path().extension() == ".zelmo") fichiers.push_back(lire_fichier(entree.path()));
  ASSERT_GE(fichiers.size(), 9u);
  const std::string base = lire_fichier(vecteurs / "entrees.zelmo");
  auto remplacer = [&](const std::string& de, const std::string& par) {
    std::string t = base;
    const auto pos = t.find(de);
    if (pos != std::string::npos) t.replace(pos, de.size(), par);
    return t;
  };
  for (const auto& [de, par] : std::vector<std::pair<std::string, std::string>>{
           {"\"version\":1", "\"version\":01"},
           {"\"version\":1", "\"version\":2"},
           {"\"version\":1", "\"version\":4294967295"},
           {"\"version\":1", "\"version\":4294967296"},
           {"\"version\":1", "\"version\":18446744073709551616"},
           {"\"version\":1", "\"version\":1.0"},
           {"\"version\":1", "\"version\":-1"},
           {"\"iterations\":", "\"iterations\":0"},
           {"\"memoire_kio\":", "\"memoire_kio\":9"},
           {"\"parallelisme\":1", "\"parallelisme\":9"},
           {"\"donnees\":\"", "\"donnees\":\"\\u0041"},
           {"\"donnees\":\"", "\"donnees\":\"\xc3\xa9"},
           {"\"sel\":\"", "\"sel\":\" "},
           {"\"}}", "\"} }"},
           {"\"}}", "\"}}\n \t"},
           {"\"}}", "\"}}x"},
           {"\"}}", "\"},\"x\":1}"},
           {"\"}}", "\""},
       }) {
    fichiers.push_back(remplacer(de, par));
  }
  for (const auto& t : fichiers) {
    const auto rapide = analyser(t);
    const auto strict = analyser(" " + t);
    ASSERT_EQ(static_cast<bool>(rapide), static_cast<bool>(strict)) << t.substr(0, 200);
    ASSERT_EQ(static_cast<bool>(verifier_forme(t)), static_cast<bool>(rapide));
    if (!rapide) {
      EXPECT_EQ(rapide.erreur(), strict.erreur()) << t.substr(0, 200);
      continue;
    }
    EXPECT_EQ(rapide->derivation, strict->derivation);
    EXPECT_EQ(rapide->acces, strict->acces);
    EXPECT_EQ(rapide->contenu.nonce, strict->contenu.nonce);
    EXPECT_EQ(rapide->contenu.donnees, strict->contenu.donnees);
    const auto sans_copie = analyser_sans_copie(t);
    ASSERT_TRUE(sans_copie);
    EXPECT_EQ(sans_copie->donnees(t), rapide->contenu.donnees);
  }
}

TEST(FormeEcrite, Base64SurPlaceCommeLeBase64Rapide) {
  Hasard h(16);
  for (std::size_t n = 0; n < 100; ++n) {
    std::vector<unsigned char> octets(n);
    for (auto& o : octets) o = static_cast<unsigned char>(h.entier(256));
    std::string attendu;
    base64_rapide(octets, attendu);
    std::string sur_place(taille_base64(n), '\0');
    std::copy(octets.begin(), octets.end(), sur_place.end() - static_cast<long>(n));
    base64_sur_place(sur_place.data(), n);
    EXPECT_EQ(sur_place, attendu) << n;
  }
}

TEST(TexteClairDuCoffre, UnAutreEcrivainDonneLeTexteCanonique) {
  AleatoireFixe alea(5);
  auto cree = creer("mot de passe", couts_test, alea);
  ASSERT_TRUE(cree);
  const CoffreOuvert& coffre = cree->coffre;
  // A vault whose plain text was written by another program.
  auto fichier_de = [&](const std::string& clair) {
    std::vector<unsigned char> tampon(clair.begin(), clair.end());
    tampon.resize(clair.size() + taille_tag);
    const std::vector<unsigned char> nonce(taille_nonce, 7);
    EXPECT_TRUE(chiffrer_sur_place({tampon.data(), tampon.size()}, clair.size(), nonce, etiquette_contenu, coffre.cle()));
    return ecrire_fichier(coffre.derivation(), coffre.acces(), base64(nonce), tampon);
  };
  for (const std::string clair : {R"({"b":"1","a":"2"})", " { \"a\" : \"\\u00e9\\/\" } ", R"({"a":"1","a":"2"})",
                                  R"({"a":"1"})", "{}", R"(["a"])", R"({"a":1})", "{", "\"a\"", ""}) {
    const std::string fichier = fichier_de(clair);
    const auto lu = analyser(fichier);
    ASSERT_TRUE(lu);
    const auto dom = desceller_contenu(coffre.cle(), lu->contenu);
    const auto texte = desceller_texte(coffre.cle(), lu->contenu);
    ASSERT_EQ(static_cast<bool>(dom), static_cast<bool>(texte)) << clair;
    if (!dom) {
      EXPECT_EQ(dom.erreur(), texte.erreur());
      EXPECT_FALSE(ouvrir_texte(fichier, "mot de passe"));
      continue;
    }
    EXPECT_EQ(texte->texte(), dump(*dom)) << clair;
    const auto ouvert = ouvrir_texte(fichier, "mot de passe");
    ASSERT_TRUE(ouvert);
    EXPECT_EQ(ouvert->texte.texte(), dump(*dom));
  }
}

TEST(TexteClairDuCoffre, EnregistrerPuisLirePasseLesOctetsDuDump) {
  // Through the dispatcher, as the page does: the reply to lire_coffre is byte for byte the dump
  // of the entries the page sent, whatever their order and escapes.
  DossierTemporaire t;
  PlateformeFactice plateforme;
  commandes::DernierExport dernier;
  commandes::Session session;
  AleatoireFixe alea(6);
  commandes::Services s{plateforme, dernier, session};
  s.dossier_donnees = [&] { return std::optional<fs::path>(t / "fr.zelmo.app"); };
  s.aleatoire = &alea;
  s.couts = couts_test;
  commandes::Repartiteur r(1, 1);
  commandes::enregistrer_commandes(r, s);
  ASSERT_TRUE(appeler(r, "creer_coffre", R"({"motDePasse":"mot de passe"})").first);
  Hasard h(17);
  for (int essai = 0; essai < 30; ++essai) {
    const Json e = h.entrees(6, 60);
    const auto [ok, nul] = appeler(r, "enregistrer_coffre", "{\"entrees\":" + h.ecrire_autrement(e) + "}");
    ASSERT_TRUE(ok) << nul;
    EXPECT_EQ(nul, "null");
    EXPECT_EQ(appeler(r, "lire_coffre", "").second, dump(e));
    // The file holds the canonical text: the DOM reader agrees.
    const auto ouvert = ouvrir(lire_fichier(t / "fr.zelmo.app" / "coffre.zelmo"), "mot de passe");
    ASSERT_TRUE(ouvert);
    EXPECT_EQ(ouvert->entrees, e);
  }
  const auto [ok, ouvert] = appeler(r, "ouvrir_coffre", R"({"motDePasse":"mot de passe"})");
  EXPECT_TRUE(ok);
  EXPECT_EQ(ouvert, appeler(r, "lire_coffre", "").second);
}

}  // namespace
}  // namespace zelmo::tests
