// The exchange file given on the command line: which argument it is, and how the page receives it
// once the vault is open.
#include <gtest/gtest.h>

#include "commandes/erreurs.hpp"
#include "commandes/fichier_lancement.hpp"
#include "commandes/registre.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::commandes;
using Json = nlohmann::json;

// Each case is an argument vector as main would receive it; a relative argument is expected as an
// absolute path built on the current directory at test time, so "fiche.zelmo" becomes cwd /
// "fiche.zelmo". The cases show that a leading "--" lets a name starting with a dash be the file,
// that an empty argument is passed over, and that only the first of two files is taken.
TEST(FichierLancement, WhichArgumentIsTheFile) {
  const auto cwd = fs::current_path();
  struct Cas {
    std::vector<const char*> arguments;
    std::optional<fs::path> attendu;
  };
  const Cas cas[] = {
      {{"zelmo"}, std::nullopt},
      {{"zelmo", "--automation"}, std::nullopt},
      {{"zelmo", "/home/ana/fiche.zelmo"}, fs::path("/home/ana/fiche.zelmo")},
      {{"zelmo", "--automation", "/home/ana/fiche.zelmo"}, fs::path("/home/ana/fiche.zelmo")},
      {{"zelmo", "fiche.zelmo"}, cwd / "fiche.zelmo"},
      {{"zelmo", "file:///home/ana/Fiche%20d%27%C3%A9change.zelmo"}, fs::path("/home/ana/Fiche d'échange.zelmo")},
      {{"zelmo", "file://autre-machine/fiche.zelmo"}, std::nullopt},  // not a local file
      {{"zelmo", "--", "-fiche.zelmo"}, cwd / "-fiche.zelmo"},
      {{"zelmo", "-fiche.zelmo"}, std::nullopt},
      {{"zelmo", "", "/a.zelmo"}, fs::path("/a.zelmo")},
      {{"zelmo", "/a.zelmo", "/b.zelmo"}, fs::path("/a.zelmo")},
  };
  for (const auto& c : cas) {
    // fichier_en_argument takes the mutable char** of main, so the literal strings are cast;
    // nothing here writes through them.
    std::vector<char*> argv;
    for (auto a : c.arguments) argv.push_back(const_cast<char*>(a));
    const auto lu = fichier_en_argument(static_cast<int>(argv.size()), argv.data());
    std::string decrit;
    // Each argument is quoted in « » so that an empty argument is still visible in a failure
    // message.
    for (auto a : c.arguments) decrit += std::string(" «") + a + "»";
    // An assertion, not an expectation, so the dereference of c.attendu on the next line only runs
    // when both sides agree that a path is present.
    ASSERT_EQ(lu.has_value(), c.attendu.has_value()) << decrit;
    if (lu) EXPECT_EQ(lu->chemin, *c.attendu) << decrit;
  }
}

TEST(FichierLancement, HandedOnceTheVaultIsOpen) {
  DossierTemporaire t;
  PlateformeFactice plateforme;
  DernierExport dernier;
  Session session;
  AleatoireFixe alea;
  // The data folder points inside the temporary folder, so creer_coffre writes its vault there;
  // the fixed random source and the test costs are the ones the vault creation uses.
  Services s{plateforme, dernier, session};
  s.dossier_donnees = [&t]() -> std::optional<fs::path> { return t / "donnees"; };
  s.aleatoire = &alea;
  s.couts = couts_test;

  const std::string texte = R"({"format":"zelmo-echange","eleves":["Élève"]})";
  ecrire_fichier(t / "fiche.zelmo", texte);
  FichierLancement fichier(t / "fiche.zelmo");
  // A reply may carry a raw body instead of a JSON value; parsing that body's text lets every
  // check below compare r.valeur the same way.
  const auto appeler = [&](FichierLancement& f) {
    Reponse r = fichier_lancement(session, f);
    if (r.brut) r.valeur = Json::parse(r.brut->texte());
    return r;
  };

  // Locked: refused, and kept for after the unlocking.
  auto verrouille = appeler(fichier);
  // With no vault yet the session is locked, so the file is refused with the CoffreVerrouille
  // code, and the later calls show it was kept rather than consumed.
  EXPECT_FALSE(verrouille.succes);
  EXPECT_EQ(verrouille.valeur, Json(std::string(code(ErreurCommande::CoffreVerrouille))));

  Appel creation{"", {{"motDePasse", "mot de passe"}}, {}};
  ASSERT_TRUE(commande::creer_coffre(s, creation).succes);
  auto recu = appeler(fichier);
  ASSERT_TRUE(recu.succes) << recu.valeur;
  // The reply carries the file name without its folder and the text byte for byte.
  EXPECT_EQ(recu.valeur, (Json{{"nom", "fiche.zelmo"}, {"texte", texte}}));
  // Once only: a reload of the page does not receive it again.
  auto encore = appeler(fichier);
  EXPECT_TRUE(encore.succes);
  // Null, not an error: the page reads it the same way as having no launch file at all.
  EXPECT_EQ(encore.valeur, Json(nullptr));
  // Built from nullopt, as when no file argument was given.
  FichierLancement aucun(std::nullopt);
  EXPECT_EQ(appeler(aucun).valeur, Json(nullptr));

  // Files the exchange reader refuses: the codes of the limited reader.
  ecrire_fichier(t / "limite.zelmo", std::string(taille_max_fichier_lancement, ' '));
  FichierLancement a_la_limite(t / "limite.zelmo");
  // Exactly taille_max_fichier_lancement bytes is accepted; one byte more is the
  // FichierTropVolumineux case below.
  EXPECT_TRUE(appeler(a_la_limite).succes) << "a file of exactly the limit is read";
  ecrire_fichier(t / "gros.zelmo", std::string(taille_max_fichier_lancement + 1, ' '));
  ecrire_fichier(t / "binaire.zelmo", std::string("\xff\xfe\x00", 3));
  fs::create_directory(t / "dossier.zelmo");
  // A missing file and a folder both map to DisqueInaccessible, bytes that are not readable text
  // to FichierIllisible.
  const std::pair<const char*, ErreurCommande> refus[] = {
      {"gros.zelmo", ErreurCommande::FichierTropVolumineux},
      {"binaire.zelmo", ErreurCommande::FichierIllisible},
      {"absent.zelmo", ErreurCommande::DisqueInaccessible},
      {"dossier.zelmo", ErreurCommande::DisqueInaccessible},
  };
  for (const auto& [nom, erreur] : refus) {
    FichierLancement f(t / nom);
    auto r = appeler(f);
    EXPECT_FALSE(r.succes) << nom;
    EXPECT_EQ(r.valeur, Json(std::string(code(erreur)))) << nom;
    // Even a refused file is consumed by the first call, so its error is reported only once.
    EXPECT_EQ(appeler(f).valeur, Json(nullptr)) << nom << " is not offered again";
  }
}

}  // namespace
}  // namespace zelmo::tests
