// The committed vectors beside the format document (docs/vecteurs): vault files opened with the
// password of their text file, the expected outcome of each, and fixed-input vectors of the
// derivation and the sealing. ZELMO_ECRIRE_VECTEURS=1 rewrites them (deterministic random source).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "coffre/coffre.hpp"
#include "commandes/erreurs.hpp"
#include "commandes/ligne_de_commande.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::coffre;
using Json = nlohmann::json;
// The vectors sit in the docs directory set at build time through ZELMO_DOCS, and the writer and
// every reading test use this same path.
const fs::path dossier_vecteurs = fs::path(ZELMO_DOCS) / "vecteurs";

// One committed vault vector. graine seeds the fixed random source, so a rewrite gives the same
// bytes again. For a protected vector, entrees holds the text under "contenu" and no recovery code
// is written.
struct VecteurCoffre {
  const char* nom;
  std::uint64_t graine;
  const char* mot_de_passe;
  ParametresDerivation couts;
  Json entrees;
  bool protege;  // a protected text: no recovery code
};

// Built once as a function-local static. Each nom gives three files: nom.zelmo, nom.txt and
// nom.json. The damaged vectors are all derived from the "entrees" vector.
const std::vector<VecteurCoffre>& vecteurs_coffre() {
  static const std::vector<VecteurCoffre> v = {
      {"vide", 1, "mot de passe du vecteur vide", couts_par_defaut, Json::object(), false},
      {"entrees", 2, "Élève été 2026 ✓", {256, 2, 1},
       {{"dnmade.fiches", "[{\"titre\":\"Affiche « Été »\",\"semestre\":3}]"},
        {"dnmade.parametres", "{\"echelle\":4}"},
        {"zelmo.identite", "{\"id\":\"6f1c\",\"nom\":\"Élise Durand\"}"},
        {"zelmo.modifications", "ligne 1\nligne 2\t\"citée\" \\ 😀"}},
       false},
      {"parallele", 3, "quatre voies en parallèle", {1024, 2, 4}, {{"dnmade.parametres", "{}"}}, false},
      {"protege", 4, "partagé entre collègues", couts_par_defaut,
       {{"contenu", "{\"format\":\"zelmo-echange\",\"version\":1,\"eleves\":[\"Élise\",\"Noé\"]}"}}, true},
  };
  return v;
}

// Damaged or foreign files and the error each must give (with the password of "entrees").
std::string altere(const std::string& fichier, const std::string& membre, const std::string& valeur) {
  // ordered_json keeps members in the file's own order, so the altered file differs from the
  // original only at the changed member.
  auto j = nlohmann::ordered_json::parse(fichier);
  auto* cible = &j;
  std::stringstream chemin(membre);
  std::string partie, derniere;
  std::vector<std::string> parties;
  while (std::getline(chemin, partie, '/')) parties.push_back(partie);
  for (std::size_t i = 0; i + 1 < parties.size(); ++i) cible = &(*cible)[parties[i]];
  (*cible)[parties.back()] = nlohmann::ordered_json::parse(valeur);
  return j.dump();
}

// Writes every vector file, plus attendus.json, which maps each .zelmo name to "ok" or to the
// error code its opening must give.
void ecrire_vecteurs() {
  fs::create_directories(dossier_vecteurs);
  Json attendus = Json::object();
  std::string fichier_entrees;
  for (const auto& v : vecteurs_coffre()) {
    // Each vector gets a freshly seeded source, so its bytes do not depend on the other vectors or
    // on their order.
    AleatoireFixe alea(v.graine);
    std::string fichier, code;
    if (v.protege) {
      fichier = *proteger_texte(v.entrees["contenu"].get<std::string>(), v.mot_de_passe, v.couts, alea);
    } else {
      // creer yields the vault and its recovery code. The code becomes the second line of the .txt
      // file, which the reading test uses to open the vault by recovery.
      auto cree = creer(v.mot_de_passe, v.couts, alea);
      code = cree->code_secours;
      fichier = *cree->coffre.sceller(v.entrees, alea);
    }
    if (std::string(v.nom) == "entrees") fichier_entrees = fichier;
    const fs::path base = dossier_vecteurs / v.nom;
    ecrire_fichier(base.string() + ".zelmo", fichier);
    // The .txt holds the password on its first line and the recovery code, if any, on its second.
    // A protected vector has only the first line.
    ecrire_fichier(base.string() + ".txt", std::string(v.mot_de_passe) + "\n" + (code.empty() ? "" : code + "\n"));
    ecrire_fichier(base.string() + ".json", v.entrees.dump(2, ' ', false) + "\n");
    attendus[std::string(v.nom) + ".zelmo"] = "ok";
  }
  // Each damaged file is paired with its expected error. All of them derive from the "entrees"
  // file captured above, so they share its password, written beside each one at the loop below.
  const std::pair<const char*, std::pair<std::string, const char*>> abimes[] = {
      {"donnees-alterees", {altere(fichier_entrees, "contenu/donnees", "\"" + [&] {
                              std::string d = nlohmann::json::parse(fichier_entrees)["contenu"]["donnees"];
                              // Changes one character of the sealed data, always to a different
                              // one: 'A' becomes 'B' and anything else becomes 'A'. The stored
                              // data then no longer matches what was sealed.
                              d[5] = d[5] == 'A' ? 'B' : 'A';
                              return d;
                            }() + "\""), "fichier-illisible"}},
      {"acces-echanges", {[&] {
                            auto j = nlohmann::ordered_json::parse(fichier_entrees);
                            // Swapping the two access blocks keeps the file well-formed, yet the
                            // expected outcome is acces-refuse.
                            std::swap(j["acces"]["mot_de_passe"], j["acces"]["secours"]);
                            return j.dump();
                          }(), "acces-refuse"}},
      {"version-2", {altere(fichier_entrees, "version", "2"), "version-inconnue"}},
      {"memoire-excessive", {altere(fichier_entrees, "derivation/memoire_kio", "1048577"), "fichier-illisible"}},
      {"sel-sans-rembourrage", {altere(fichier_entrees, "acces/mot_de_passe/sel", [&] {
                                  std::string s = nlohmann::json::parse(fichier_entrees)["acces"]["mot_de_passe"]["sel"];
                                  // Keeps only the first 22 characters of the salt string. The
                                  // result is quoted because altere parses valeur as JSON.
                                  return "\"" + s.substr(0, 22) + "\"";
                                }()), "fichier-illisible"}},
  };
  for (const auto& [nom, contenu] : abimes) {
    const fs::path base = dossier_vecteurs / nom;
    ecrire_fichier(base.string() + ".zelmo", contenu.first);
    ecrire_fichier(base.string() + ".txt", "Élève été 2026 ✓\n");
    attendus[std::string(nom) + ".zelmo"] = contenu.second;
  }
  // dump(2, ' ', false) indents by two spaces and leaves non-ASCII text unescaped. The
  // command-line test compares its output byte for byte with a .json file written this way.
  ecrire_fichier(dossier_vecteurs / "attendus.json", attendus.dump(2, ' ', false) + "\n");

  // Fixed inputs: Argon2id and XChaCha20-Poly1305 as the format uses them.
  Json derivations = Json::array();
  // Each derivation vector has a fixed secret, salt and cost set. Every salt here is 16 bytes.
  const std::tuple<const char*, std::string, ParametresDerivation> entrees_derivation[] = {
      {"mot de passe", std::string(16, '\x01'), couts_par_defaut},
      {"Élève été 2026 ✓", "0123456789abcdef", {256, 2, 1}},
      {"ABCDE12345FGHJK67890", std::string(16, '\x7f'), {1024, 2, 4}},
  };
  for (const auto& [secret, sel, couts] : entrees_derivation) {
    auto cle = deriver_cle(octets(secret), octets(sel), couts);
    derivations.push_back({{"secret", secret},
                           {"sel_hexa", en_hexa(octets(sel))},
                           {"memoire_kio", couts.memoire_kio},
                           {"iterations", couts.iterations},
                           {"parallelisme", couts.parallelisme},
                           {"cle_hexa", en_hexa({cle->data(), cle->size()})}});
  }
  ecrire_fichier(dossier_vecteurs / "derivation.json", derivations.dump(2, ' ', false) + "\n");

  Json scellements = Json::array();
  // The sealing vectors share a fixed key (0x80, 0x81, …) and a fixed nonce (0x40, 0x41, …), so
  // each output depends only on the label and the plaintext.
  const std::tuple<std::string_view, std::string> entrees_scellement[] = {
      {etiquette_mot_de_passe, std::string(32, '\x42')},
      {etiquette_secours, std::string(32, '\x42')},
      {etiquette_contenu, "{\"zelmo.identite\":\"{\\\"nom\\\":\\\"Élise\\\"}\"}"},
  };
  for (const auto& [etiquette, clair] : entrees_scellement) {
    Cle cle;
    for (std::size_t i = 0; i < taille_cle; ++i) cle.data()[i] = static_cast<unsigned char>(0x80 + i);
    std::vector<unsigned char> nonce(taille_nonce);
    for (std::size_t i = 0; i < taille_nonce; ++i) nonce[i] = static_cast<unsigned char>(0x40 + i);
    std::vector<unsigned char> tampon(clair.begin(), clair.end());
    // The buffer gets taille_tag spare bytes after the plaintext, because chiffrer_sur_place is
    // given the full buffer but only clair.size() bytes of input.
    tampon.resize(clair.size() + taille_tag);
    EXPECT_TRUE(chiffrer_sur_place({tampon.data(), tampon.size()}, clair.size(), nonce, etiquette, cle));
    scellements.push_back({{"etiquette", std::string(etiquette)},
                           {"cle_hexa", en_hexa({cle.data(), cle.size()})},
                           {"nonce_base64", base64(nonce)},
                           {"clair_hexa", en_hexa(octets(clair))},
                           {"scelle_base64", base64(tampon)}});
  }
  ecrire_fichier(dossier_vecteurs / "scellement.json", scellements.dump(2, ' ', false) + "\n");
}

// getenv only tests whether the variable is present, so any value, even "0", triggers the rewrite.
TEST(VecteursDuFormat, Ecriture) {
  if (!std::getenv("ZELMO_ECRIRE_VECTEURS")) GTEST_SKIP() << "ZELMO_ECRIRE_VECTEURS=1 pour réécrire docs/vecteurs";
  ecrire_vecteurs();
}

// Returns line numero, counting from 0, without its LF. A line ending in CR LF keeps its CR.
std::string premiere_ligne(const fs::path& p, int numero = 0) {
  std::istringstream s(lire_fichier(p));
  std::string ligne;
  for (int i = 0; i <= numero; ++i) std::getline(s, ligne);
  return ligne;
}

TEST(VecteursDuFormat, ChaqueFichierDonneSonResultat) {
  const Json attendus = Json::parse(lire_fichier(dossier_vecteurs / "attendus.json"));
  // Nine is the four valid vectors plus the five damaged ones the writer produces.
  ASSERT_GE(attendus.size(), 9u);
  for (const auto& [nom, resultat] : attendus.items()) {
    const fs::path chemin = dossier_vecteurs / nom;
    const std::string fichier = lire_fichier(chemin);
    // Each password comes from the .txt beside its file, so the damaged files are opened with the
    // "entrees" password.
    const std::string mot_de_passe = premiere_ligne(fs::path(chemin).replace_extension(".txt"));
    auto ouvert = ouvrir(fichier, mot_de_passe);
    if (resultat == "ok") {
      ASSERT_TRUE(ouvert) << nom;
      EXPECT_EQ(ouvert->entrees, Json::parse(lire_fichier(fs::path(chemin).replace_extension(".json")))) << nom;
      const std::string code = premiere_ligne(fs::path(chemin).replace_extension(".txt"), 1);
      if (!code.empty()) {
        // Opening by recovery also sets a new password, which needs a random source. A default
        // fixed one is enough here.
        AleatoireFixe alea;
        EXPECT_TRUE(ouvrir_par_secours(fichier, code, "un autre mot de passe", alea)) << nom;
      }
    } else {
      ASSERT_FALSE(ouvert) << nom;
      // Maps the codes stored in attendus.json to error types. at() throws on an unknown code,
      // which fails the test.
      const std::map<std::string, TypeErreur> types = {{"fichier-illisible", TypeErreur::FichierIllisible},
                                                       {"acces-refuse", TypeErreur::AccesRefuse},
                                                       {"version-inconnue", TypeErreur::VersionInconnue}};
      EXPECT_EQ(ouvert.erreur().type, types.at(resultat.get<std::string>())) << nom;
    }
  }
  // The protected file reads as a protected text; the recovery copy of "vide" is a real one.
  EXPECT_EQ(lire_texte_protege(lire_fichier(dossier_vecteurs / "protege.zelmo"),
                               premiere_ligne(dossier_vecteurs / "protege.txt"))
                ->texte(),
            Json::parse(lire_fichier(dossier_vecteurs / "protege.json"))["contenu"]);
}

// Recomputes each stored vector from its recorded inputs. Any change in derivation or sealing
// shows up as a different hex or base64 output.
TEST(VecteursDuFormat, DerivationEtScellementAEntreesFixes) {
  for (const auto& v : Json::parse(lire_fichier(dossier_vecteurs / "derivation.json"))) {
    const auto sel = hexa(v["sel_hexa"].get<std::string>());
    auto cle = deriver_cle(octets(v["secret"].get<std::string>()), sel,
                           {v["memoire_kio"], v["iterations"], v["parallelisme"]});
    ASSERT_TRUE(cle);
    EXPECT_EQ(en_hexa({cle->data(), cle->size()}), v["cle_hexa"]);
  }
  for (const auto& v : Json::parse(lire_fichier(dossier_vecteurs / "scellement.json"))) {
    Cle cle;
    const auto octets_cle = hexa(v["cle_hexa"].get<std::string>());
    std::copy(octets_cle.begin(), octets_cle.end(), cle.data());
    const auto clair = hexa(v["clair_hexa"].get<std::string>());
    const auto nonce = depuis_base64(v["nonce_base64"].get<std::string>());
    std::vector<unsigned char> tampon(clair);
    tampon.resize(clair.size() + taille_tag);
    ASSERT_TRUE(chiffrer_sur_place({tampon.data(), tampon.size()}, clair.size(), *nonce,
                                   v["etiquette"].get<std::string>(), cle));
    EXPECT_EQ(base64(tampon), v["scelle_base64"]);
  }
}

// --- The command line

int executer(std::vector<std::string> arguments, const std::string& entree, std::string& sortie, std::string& erreurs) {
  // The whole input is written and the write end closed before the command runs, so the command
  // reads entree and then end of input.
  int tube[2];
  EXPECT_EQ(::pipe(tube), 0);
  EXPECT_EQ(::write(tube[1], entree.data(), entree.size()), static_cast<ssize_t>(entree.size()));
  ::close(tube[1]);
  std::ostringstream s, e;
  // The tests below expect 0 on success, 1 on a refused file and 2 on a usage error.
  const int code = commandes::ligne_de_commande(arguments, tube[0], s, e);
  ::close(tube[0]);
  sortie = s.str();
  erreurs = e.str();
  return code;
}

TEST(LigneDeCommande, VerifierEtLire) {
  const auto vecteur = [](const char* nom) { return (dossier_vecteurs / nom).string(); };
  std::string sortie, erreurs;
  EXPECT_EQ(executer({"coffre", "verifier", vecteur("entrees.zelmo")}, "", sortie, erreurs), 0);
  // A successful verification prints nothing on either stream.
  EXPECT_EQ(sortie + erreurs, "");

  using commandes::ErreurCommande;
  const std::pair<const char*, ErreurCommande> refus[] = {
      {"version-2.zelmo", ErreurCommande::VersionInconnue},
      {"memoire-excessive.zelmo", ErreurCommande::FichierIllisible},
      {"absent.zelmo", ErreurCommande::DisqueInaccessible},
  };
  // Each refusal gives exit code 1 and exactly the error's message plus a newline on the error
  // stream. A missing file counts as disk-inaccessible.
  for (const auto& [nom, erreur] : refus) {
    EXPECT_EQ(executer({"coffre", "verifier", vecteur(nom)}, "", sortie, erreurs), 1) << nom;
    EXPECT_EQ(erreurs, std::string(commandes::message(erreur)) + "\n") << nom;
  }

  // The password is one line; the line break (LF or CR LF) is not part of it.
  for (const char* fin : {"\n", "\r\n", "\nligne suivante\n", ""}) {
    // Only the first line is the password, so "\n", "\r\n", further lines, or no line break at all
    // all give the same result.
    ASSERT_EQ(executer({"coffre", "lire", vecteur("entrees.zelmo")}, std::string("Élève été 2026 ✓") + fin, sortie,
                       erreurs),
              0)
        << erreurs;
    EXPECT_EQ(Json::parse(sortie), Json::parse(lire_fichier(dossier_vecteurs / "entrees.json")));
    // Laid out as the vectors' own JSON files are (two spaces, a space after each colon).
    EXPECT_EQ(sortie, lire_fichier(dossier_vecteurs / "entrees.json"));
  }
  // A trailing space stays part of the password, so access is refused and nothing reaches the
  // output.
  EXPECT_EQ(executer({"coffre", "lire", vecteur("entrees.zelmo")}, "Élève été 2026 ✓ \n", sortie, erreurs), 1);
  EXPECT_EQ(erreurs, std::string(commandes::message(ErreurCommande::AccesRefuse)) + "\n");
  EXPECT_EQ(sortie, "");
  EXPECT_EQ(executer({"coffre", "lire", vecteur("donnees-alterees.zelmo")}, "Élève été 2026 ✓\n", sortie, erreurs), 1);

  // No file argument, an extra argument, or the action "ecrire" is a usage error: exit code 2 and
  // a message starting "usage : ".
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"coffre"}, {"coffre", "ecrire", vecteur("vide.zelmo")}, {"coffre", "lire"}, {"coffre", "lire", "a", "b"}}) {
    EXPECT_EQ(executer(arguments, "", sortie, erreurs), 2);
    EXPECT_TRUE(erreurs.starts_with("usage : ")) << erreurs;
  }
}

}  // namespace
}  // namespace zelmo::tests
