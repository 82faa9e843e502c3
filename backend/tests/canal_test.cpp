// The command channel: exact names, argument decoding, raw bodies, lanes, exactly one reply.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>

#include "commandes/canal.hpp"
#include "commandes/registre.hpp"

using namespace zelmo::commandes;
using namespace std::chrono_literals;

namespace {

// The error codes commands may return. Channel-level failures are asserted to be none of these, so
// they arrive as a sentence rather than a code.
const std::set<std::string> codes{"mot-de-passe-trop-court", "acces-refuse",      "fichier-illisible",
                                  "version-inconnue",        "coffre-deja-present", "coffre-absent",
                                  "coffre-verrouille",       "disque-inaccessible", "fichier-trop-volumineux",
                                  "interne"};

struct Recu {
  bool succes;
  Json valeur;
};

// Sends one request and waits for its reply; counts replies to prove there is exactly one.
struct Client {
  Repartiteur& repartiteur;
  // The promise is set by the first reply only. After a 1 ms pause the counter is read again, so a
  // late second reply would still be caught.
  Recu appeler(const std::string& nom, Corps corps = {}) {
    auto promesse = std::make_shared<std::promise<Recu>>();
    auto nombre = std::make_shared<std::atomic<int>>(0);
    auto futur = promesse->get_future();
    repartiteur.repartir(
        nom, [corps] { return corps; },
        Repondeur([promesse, nombre](bool succes, std::string json) {
          // fetch_add returns 0 only for the first reply; a second set_value on the same promise
          // would throw.
          if (nombre->fetch_add(1) == 0) promesse->set_value({succes, Json::parse(json)});
        }));
    // Bounds the wait at five seconds, so a missing reply shows up as a failed expectation naming
    // the command.
    EXPECT_EQ(futur.wait_for(5s), std::future_status::ready) << nom;
    auto r = futur.get();
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(nombre->load(), 1) << nom;
    return r;
  }
  Recu appeler_json(const std::string& nom, const std::string& json) {
    // A JSON body: brut is false and there is no file name, unlike the raw body in
    // RawBodyReachesTheCommandAsBytes.
    return appeler(nom, Corps{{json.begin(), json.end()}, false, std::nullopt});
  }
};

Commande echo(const std::string& nom, std::vector<Argument> arguments = {}) {
  // A quick-lane command that replies with its decoded arguments, so tests can see exactly what
  // decoding let through.
  return {nom, std::move(arguments), Voie::Rapide, false, [](Appel& a) { return Reponse::ok(a.arguments); }};
}

}  // namespace

TEST(Canal, NamesMatchExactly) {
  Repartiteur r(2, 2);
  r.enregistrer(echo("etat_coffre"));
  Client c{r};
  EXPECT_TRUE(c.appeler("etat_coffre").succes);
  // Case, surrounding spaces, a hyphen for the underscore, a truncated or extended name, the empty
  // name and a dotted name must all miss.
  for (const char* nom : {"Etat_coffre", "etat_coffre ", " etat_coffre", "etat-coffre", "etat_coffr", "etat_coffrex",
                          "", "plateforme.version"}) {
    const auto recu = c.appeler(nom);
    EXPECT_FALSE(recu.succes) << nom;
    ASSERT_TRUE(recu.valeur.is_string());
    EXPECT_FALSE(codes.contains(recu.valeur.get<std::string>())) << "a platform sentence, never a code";
  }
}

TEST(Canal, FourteenCommandsAreRegisteredUnderTheirNames) {
  Repartiteur r(1, 1);
  // Dismisses every dialog; it exists only so Services can be built for registration.
  struct PlateformeVide : zelmo::Plateforme {
    std::optional<std::filesystem::path> dialogue_enregistrement(const zelmo::DemandeDialogue&) override { return {}; }
    std::optional<std::filesystem::path> dialogue_ouverture(const zelmo::DemandeDialogue&) override { return {}; }
    std::optional<std::string> ouvrir_fichier(const std::filesystem::path&) override { return {}; }
    std::optional<std::filesystem::path> dossier_documents() override { return {}; }
  } plateforme;
  DernierExport dernier;
  Session session;
  Services services{plateforme, dernier, session};
  enregistrer_commandes(r, services);
  int nombre = 0;
  for (const char* nom : noms_commandes) {
    EXPECT_TRUE(r.connait(nom)) << nom;
    ++nombre;
  }
  EXPECT_EQ(nombre, 14);
  // A near-miss of a real name stays unknown; the recovery command is registered as
  // ouvrir_coffre_par_secours, as the memory test calls it.
  EXPECT_FALSE(r.connait("ouvrir_coffre_secours"));
}

TEST(Canal, ArgumentDecoding) {
  Repartiteur r(2, 2);
  r.enregistrer(echo("creer_coffre", {{"motDePasse", TypeArgument::Texte}}));
  r.enregistrer(echo("enregistrer_coffre", {{"entrees", TypeArgument::DictionnaireTextes}}));
  Client c{r};
  struct Cas {
    const char* nom;
    const char* corps;
    bool succes;
  };
  // Only an object with the declared key and type passes. Key case matters, numbers and null are
  // not text, truncated JSON and non-UTF-8 bytes fail, and an empty dictionary is accepted.
  const Cas cas[] = {
      {"creer_coffre", R"({"motDePasse":"secret123"})", true},
      {"creer_coffre", R"({})", false},
      {"creer_coffre", "", false},
      {"creer_coffre", R"({"motdepasse":"secret123"})", false},
      {"creer_coffre", R"({"motDePasse":12345678})", false},
      {"creer_coffre", R"({"motDePasse":null})", false},
      {"creer_coffre", R"(["secret123"])", false},
      {"creer_coffre", R"("secret123")", false},
      {"creer_coffre", R"({"motDePasse":"secret123")", false},
      {"creer_coffre", "\xff\xfe", false},
      {"enregistrer_coffre", R"({"entrees":{"a":"1","b":""}})", true},
      {"enregistrer_coffre", R"({"entrees":{}})", true},
      {"enregistrer_coffre", R"({"entrees":{"a":1}})", false},
      {"enregistrer_coffre", R"({"entrees":{"a":null}})", false},
      {"enregistrer_coffre", R"({"entrees":["a"]})", false},
  };
  for (const auto& k : cas) {
    const auto recu = c.appeler_json(k.nom, k.corps);
    EXPECT_EQ(recu.succes, k.succes) << k.nom << " " << k.corps;
    if (!recu.succes) {
      ASSERT_TRUE(recu.valeur.is_string());
      EXPECT_FALSE(codes.contains(recu.valeur.get<std::string>()));
    }
  }
}

TEST(Canal, OnlyDeclaredArgumentsReachTheCommand) {
  Repartiteur r(1, 1);
  r.enregistrer(echo("creer_coffre", {{"motDePasse", TypeArgument::Texte}}));
  Client c{r};
  // Undeclared keys, whatever their type, are dropped before the command runs, so only motDePasse
  // is echoed back.
  const auto recu =
      c.appeler_json("creer_coffre", R"({"motDePasse":"x","application":1,"session":{},"dernierExport":"/tmp"})");
  ASSERT_TRUE(recu.succes);
  EXPECT_EQ(recu.valeur, Json({{"motDePasse", "x"}}));
}

TEST(Canal, RawBodyReachesTheCommandAsBytes) {
  Repartiteur r(1, 1);
  Appel recu_par_commande;
  // The true flag marks a raw body: the bytes are handed over undecoded.
  r.enregistrer({"enregistrer_fichier", {}, Voie::Longue, true, [&](Appel& a) {
                   recu_par_commande = a;
                   return Reponse::ok(true);
                 }});
  Client c{r};
  std::vector<unsigned char> octets{0x00, 0xff, 0x50, 0x4b, 0x03, 0x04, '{', '}'};
  // NUL and 0xFF bytes must arrive unchanged, and the file name must stay percent-encoded as sent.
  ASSERT_TRUE(c.appeler("enregistrer_fichier", Corps{octets, true, "%C3%89l%C3%A8ve.docx"}).succes);
  EXPECT_EQ(recu_par_commande.corps.octets, octets);
  EXPECT_TRUE(recu_par_commande.corps.brut);
  EXPECT_EQ(recu_par_commande.corps.nom_fichier, "%C3%89l%C3%A8ve.docx");
}

TEST(Canal, EveryPathRepliesExactlyOnce) {
  Repartiteur r(1, 1);
  r.enregistrer({"lance", {}, Voie::Rapide, false, [](Appel&) -> Reponse { throw std::runtime_error("secret"); }});
  r.enregistrer({"lecture_ratee", {}, Voie::Rapide, false, [](Appel&) { return Reponse::ok(true); }});
  r.enregistrer({"utf8_invalide", {}, Voie::Rapide, false, [](Appel&) { return Reponse::ok(std::string("\xff")); }});
  Client c{r};
  auto recu = c.appeler("lance");
  EXPECT_FALSE(recu.succes);
  // A thrown exception becomes the generic code "interne".
  EXPECT_EQ(recu.valeur, "interne");  // the exception's text never reaches the page

  auto promesse = std::make_shared<std::promise<Recu>>();
  auto futur = promesse->get_future();
  // The body reader throws here instead of the command, and this too must reply "interne".
  r.repartir(
      "lecture_ratee", []() -> Corps { throw std::runtime_error("flux coupé"); },
      Repondeur([promesse](bool s, std::string j) { promesse->set_value({s, Json::parse(j)}); }));
  ASSERT_EQ(futur.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(futur.get().valeur, "interne");

  // The test passes only if the reply text still parses as JSON, so the lone 0xFF byte cannot
  // reach it unchanged.
  EXPECT_TRUE(c.appeler("utf8_invalide").succes);
}

TEST(Canal, DroppedResponderAnswersInterne) {
  std::optional<std::pair<bool, std::string>> recu;
  { Repondeur r([&](bool s, std::string j) { recu.emplace(s, j); }); }
  ASSERT_TRUE(recu);
  EXPECT_FALSE(recu->first);
  EXPECT_EQ(recu->second, "\"interne\"");

  // Tasks still queued when the workers stop are answered too.
  int reponses = 0;
  {
    Repartiteur r(1, 1);
    std::latch bloque(1);
    r.enregistrer({"lent", {}, Voie::Rapide, false, [&](Appel&) {
                     bloque.wait();
                     return Reponse::ok(nullptr);
                   }});
    for (int i = 0; i < 3; ++i)
      r.repartir("lent", nullptr, Repondeur([&](bool, std::string) { ++reponses; }));
    // The pause lets the workers take up "lent" and block on the latch before arreter is called;
    // the latch opens 20 ms later from another thread.
    std::this_thread::sleep_for(20ms);
    std::thread t([&] {
      std::this_thread::sleep_for(20ms);
      bloque.count_down();
    });
    r.arreter();
    t.join();
  }
  // All three responders fired, both the blocked task's and those still queued when arreter ran.
  EXPECT_EQ(reponses, 3);
}

// A long-lane command is held on a shared future while a quick-lane one is sent; the quick one
// must be answered first.
TEST(Canal, QuickCommandsDoNotQueueBehindLongOnes) {
  Repartiteur r(1, 1);
  std::promise<void> liberer;
  auto libere = liberer.get_future().share();
  r.enregistrer({"dialogue", {}, Voie::Longue, false, [libere](Appel&) {
                   libere.wait();
                   return Reponse::ok(false);
                 }});
  r.enregistrer(echo("etat_coffre"));
  std::promise<bool> fin_dialogue;
  r.repartir("dialogue", nullptr, Repondeur([&](bool s, std::string) { fin_dialogue.set_value(s); }));
  Client c{r};
  EXPECT_TRUE(c.appeler("etat_coffre").succes);  // answered while the dialog still waits
  liberer.set_value();
  EXPECT_TRUE(fin_dialogue.get_future().get());
}

TEST(Canal, TheDerivationLaneRunsOneAtATimeBesideTheOthers) {
  Repartiteur r(1, 1, 1);
  std::promise<void> liberer;
  auto libere = liberer.get_future().share();
  std::atomic<int> en_cours = 0, plus_haut = 0, finies = 0;
  r.enregistrer({"derivation", {}, Voie::Derivation, false, [&, libere](Appel&) {
                   const int n = ++en_cours;
                   int h = plus_haut.load();
                   // On failure, compare_exchange_weak reloads h, so the loop raises plus_haut to
                   // n unless another thread has already stored a value at least as high.
                   while (n > h && !plus_haut.compare_exchange_weak(h, n)) {
                   }
                   libere.wait();
                   --en_cours;
                   return Reponse::ok(true);
                 }});
  r.enregistrer({"enregistrer", {}, Voie::Longue, false, [](Appel&) { return Reponse::ok(nullptr); }});
  r.enregistrer(echo("etat_coffre"));
  std::vector<std::future<void>> fins;
  for (int i = 0; i < 4; ++i) {
    auto p = std::make_shared<std::promise<void>>();
    fins.push_back(p->get_future());
    r.repartir("derivation", nullptr, Repondeur([p, &finies](bool, std::string) {
                 ++finies;
                 p->set_value();
               }));
  }
  Client c{r};
  // Answered while every derivation is held: neither lane waits for them.
  EXPECT_TRUE(c.appeler("enregistrer").succes);
  EXPECT_TRUE(c.appeler("etat_coffre").succes);
  // None of the four derivations has replied yet, since all of them still wait on libere.
  EXPECT_EQ(finies.load(), 0);
  liberer.set_value();
  for (auto& f : fins) EXPECT_EQ(f.wait_for(5s), std::future_status::ready);
  // Four derivations were sent, yet the highest concurrent count seen is one: the lane runs them
  // one after another.
  EXPECT_EQ(plus_haut.load(), 1) << "one derivation at a time";
}
