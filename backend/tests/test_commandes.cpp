// The fourteen commands with a scripted platform: results, every error path, the open-vault state,
// backups taken by openings, document saving.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "commandes/erreurs.hpp"
#include "commandes/registre.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::commandes;
using Json = nlohmann::json;
using Fonction = Reponse (*)(Services&, Appel&);

struct Banc {
  DossierTemporaire t;
  PlateformeFactice plateforme;
  DernierExport dernier;
  Session session;
  AleatoireFixe alea;
  std::ostringstream erreurs;
  bool sans_dossier = false;
  Services s{plateforme, dernier, session};

  explicit Banc(std::uint64_t graine = 3) : alea(graine) {
    s.dossier_donnees = [this]() -> std::optional<fs::path> {
      if (sans_dossier) return std::nullopt;
      return dossier();
    };
    s.aleatoire = &alea;
    s.couts = couts_test;
    s.erreurs = &erreurs;
    s.horloge = [] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{10}; };
  }
  fs::path dossier() const { return t / "donnees" / "fr.zelmo.app"; }
  fs::path coffre() const { return dossier() / "coffre.zelmo"; }

  Reponse appeler(Fonction f, Json arguments = Json::object()) {
    Appel appel{"", std::move(arguments), {}};
    Reponse r = f(*this->s_ptr(), appel);
    // A reply sent as ready JSON text is compared as the value the page receives.
    if (r.brut) r.valeur = Json::parse(r.brut->texte());
    return r;
  }
  Services* s_ptr() { return &s; }

  std::string creer(const std::string& mot_de_passe = "mot de passe") {
    auto r = appeler(commande::creer_coffre, {{"motDePasse", mot_de_passe}});
    EXPECT_TRUE(r.succes) << r.valeur;
    return r.succes ? r.valeur["codeSecours"].get<std::string>() : "";
  }
  // A new launch: the open vault is released (and wiped), the files stay.
  void redemarrer() {
    std::destroy_at(&session);
    std::construct_at(&session);
  }
};

void attendre_echec(const Reponse& r, ErreurCommande e, const char* contexte = "") {
  EXPECT_FALSE(r.succes) << contexte << " : " << r.valeur;
  EXPECT_EQ(r.valeur, Json(std::string(code(e)))) << contexte;
}

TEST(ErreursCommande, CodesEtMessagesExacts) {
  const std::pair<const char*, const char*> attendus[] = {
      {"mot-de-passe-trop-court", "Le mot de passe doit compter au moins 8 caractères."},
      {"acces-refuse", "Mot de passe ou code de secours incorrect."},
      {"fichier-illisible",
       "Ce fichier de données est illisible, endommagé, ou n'est pas un fichier ZELMO. Pour vos propres données, des "
       "copies quotidiennes se trouvent dans le dossier « sauvegardes »."},
      {"version-inconnue",
       "Ces données ont été enregistrées par une version plus récente de ZELMO. Mettez l'application à jour pour les "
       "ouvrir."},
      {"coffre-deja-present", "Des données protégées existent déjà sur cet ordinateur. Relancez l'application."},
      {"coffre-absent", "Aucune donnée protégée n'a été trouvée sur cet ordinateur. Relancez l'application."},
      {"coffre-verrouille", "Les données sont verrouillées. Relancez l'application."},
      {"disque-inaccessible", "Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez."},
      {"fichier-trop-volumineux", "Ce fichier est trop volumineux pour être un fichier d'échange ZELMO."},
      {"interne", "Une erreur inattendue s'est produite. Réessayez."},
  };
  ASSERT_EQ(toutes_les_erreurs().size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(code(toutes_les_erreurs()[i]), attendus[i].first);
    EXPECT_EQ(message(toutes_les_erreurs()[i]), attendus[i].second);
  }
  // Conversions of the other modules' failures.
  using coffre::TypeErreur;
  EXPECT_EQ(depuis(coffre::ErreurCoffre{TypeErreur::VersionInconnue, 7}), ErreurCommande::VersionInconnue);
  EXPECT_EQ(depuis(depot::ErreurFichier{std::make_error_code(std::errc::file_exists), ""}),
            ErreurCommande::CoffreDejaPresent);
  EXPECT_EQ(depuis(depot::ErreurFichier{std::make_error_code(std::errc::permission_denied), ""}),
            ErreurCommande::DisqueInaccessible);
  using importation::TypeErreurLecture;
  EXPECT_EQ(depuis(importation::ErreurLecture{TypeErreurLecture::TropVolumineux, {}}),
            ErreurCommande::FichierTropVolumineux);
  EXPECT_EQ(depuis(importation::ErreurLecture{TypeErreurLecture::PasDuTexte, {}}), ErreurCommande::FichierIllisible);
}

TEST(Commandes, DossierIntrouvable) {
  Banc b;
  b.sans_dossier = true;
  const std::pair<Fonction, Json> cas[] = {
      {commande::etat_coffre, Json::object()},
      {commande::creer_coffre, {{"motDePasse", "mot de passe"}}},
      {commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}},
      {commande::ouvrir_coffre_par_secours, {{"codeSecours", "x"}, {"nouveauMotDePasse", "mot de passe"}}},
      {commande::lire_coffre, Json::object()},
      {commande::enregistrer_coffre, {{"entrees", Json::object()}}},
      {commande::changer_mot_de_passe, {{"ancienMotDePasse", "a"}, {"nouveauMotDePasse", "mot de passe"}}},
      {commande::exporter_coffre, Json::object()},
      {commande::installer_coffre, Json::object()},
  };
  for (const auto& [f, args] : cas) attendre_echec(b.appeler(f, args), ErreurCommande::DisqueInaccessible);
  EXPECT_TRUE(b.plateforme.enregistrements.empty() && b.plateforme.ouvertures.empty());
}

TEST(Commandes, CycleDeVie) {
  Banc b;
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "absent");
  attendre_echec(b.appeler(commande::lire_coffre), ErreurCommande::CoffreVerrouille);
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::CoffreAbsent);

  const std::string code = b.creer();
  EXPECT_THAT(code, testing::MatchesRegex("[0-9A-Z]{5}-[0-9A-Z]{5}-[0-9A-Z]{5}-[0-9A-Z]{5}"));
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  EXPECT_EQ(permissions(b.coffre()), 0600u);
  EXPECT_FALSE(fs::exists(b.dossier() / "sauvegardes")) << "creating takes no backup";
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, Json::object());

  const Json entrees = {{"dnmade.fiches", "[]"}, {"zelmo.identite", "{\"nom\":\"Élise\"}"}};
  EXPECT_EQ(b.appeler(commande::enregistrer_coffre, {{"entrees", entrees}}).valeur, nullptr);
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, entrees);

  // A new launch: nothing open, the file is there.
  b.redemarrer();
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille");
  attendre_echec(b.appeler(commande::enregistrer_coffre, {{"entrees", entrees}}), ErreurCommande::CoffreVerrouille);
  attendre_echec(b.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}}),
                 ErreurCommande::CoffreVerrouille);

  // A wrong password: nothing opened, no backup.
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mauvais mot"}}), ErreurCommande::AccesRefuse);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille");
  EXPECT_FALSE(fs::exists(b.dossier() / "sauvegardes"));

  auto ouvert = b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}});
  EXPECT_EQ(ouvert.valeur, entrees);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  const auto sauvegarde = b.dossier() / "sauvegardes" / "coffre-2026-03-05.zelmo";
  EXPECT_EQ(lire_fichier(sauvegarde), lire_fichier(b.coffre()));
  EXPECT_EQ(b.erreurs.str(), "");

  // Re-keying: the code still opens; the recovery replaces the password and keeps the code.
  attendre_echec(b.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mauvais mot"}, {"nouveauMotDePasse", "court"}}),
                 ErreurCommande::MotDePasseTropCourt);
  attendre_echec(b.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mauvais mot"}, {"nouveauMotDePasse", "nouveau mdp"}}),
                 ErreurCommande::AccesRefuse);
  EXPECT_TRUE(b.appeler(commande::changer_mot_de_passe,
                        {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}})
                  .succes);
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, entrees);
  b.redemarrer();
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::AccesRefuse);
  EXPECT_EQ(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "nouveau mdp"}}).valeur, entrees);

  b.redemarrer();
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "FAUX"}, {"nouveauMotDePasse", "7 lettr"}}),
                 ErreurCommande::MotDePasseTropCourt);
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "FAUX"}, {"nouveauMotDePasse", "troisième"}}),
                 ErreurCommande::AccesRefuse);
  // Another day: the backup of that day holds the file as it was before the recovery.
  b.s.horloge = [] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 6}; };
  const std::string avant = lire_fichier(b.coffre());
  std::string minuscules = code;
  for (char& c : minuscules) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", minuscules}, {"nouveauMotDePasse", "troisième"}})
                .valeur,
            entrees);
  EXPECT_EQ(lire_fichier(b.dossier() / "sauvegardes" / "coffre-2026-03-06.zelmo"), avant);
  EXPECT_NE(lire_fichier(b.coffre()), avant);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  b.redemarrer();
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "troisième"}}).succes);
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", code}, {"nouveauMotDePasse", "quatrième"}}).succes);
}

TEST(Commandes, CreerCoffre) {
  Banc b;
  attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "7 lettr"}}), ErreurCommande::MotDePasseTropCourt);
  EXPECT_FALSE(fs::exists(b.coffre()));
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "absent");
  b.creer();
  const std::string avant = lire_fichier(b.coffre());
  attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "autre mot de passe"}}),
                 ErreurCommande::CoffreDejaPresent);
  attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "court"}}), ErreurCommande::CoffreDejaPresent);
  EXPECT_EQ(lire_fichier(b.coffre()), avant);
  // The random source failing is an internal error, and nothing is written.
  Banc c;
  c.alea.echecs_apres = 0;
  attendre_echec(c.appeler(commande::creer_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::Interne);
  EXPECT_FALSE(fs::exists(c.coffre()));
  EXPECT_EQ(c.appeler(commande::etat_coffre).valeur, "absent");
}

TEST(Commandes, FichierDisparuOuRemplace) {
  Banc b;
  b.creer();
  fs::remove(b.coffre());
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  attendre_echec(b.appeler(commande::lire_coffre), ErreurCommande::CoffreAbsent);
  attendre_echec(b.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}}),
                 ErreurCommande::CoffreAbsent);
  attendre_echec(b.appeler(commande::exporter_coffre), ErreurCommande::CoffreAbsent);
  // Writing recreates it.
  EXPECT_TRUE(b.appeler(commande::enregistrer_coffre, {{"entrees", {{"a", "1"}}}}).succes);
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, (Json{{"a", "1"}}));

  // The file of another vault does not authenticate under the open key.
  Banc autre(4);
  autre.creer();
  fs::copy_file(autre.coffre(), b.coffre(), fs::copy_options::overwrite_existing);
  attendre_echec(b.appeler(commande::lire_coffre), ErreurCommande::FichierIllisible);

  // Damaged and newer files.
  b.redemarrer();
  ecrire_fichier(b.coffre(), "{\"format\":\"zelmo-coffre\",\"version\":2}");
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::VersionInconnue);
  ecrire_fichier(b.coffre(), "{\"format\":\"zelmo-coffre\"");
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::FichierIllisible);
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "x"}, {"nouveauMotDePasse", "mot de passe"}}),
                 ErreurCommande::FichierIllisible);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille");
}

TEST(Commandes, SauvegardeImpossibleNEmpechePasLOuverture) {
  Banc b;
  b.creer();
  b.redemarrer();
  ecrire_fichier(b.dossier() / "sauvegardes", "un fichier à la place du dossier");
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}).succes);
  EXPECT_THAT(b.erreurs.str(), testing::StartsWith("sauvegarde quotidienne impossible : "));
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
}

TEST(Commandes, ExporterLeCoffre) {
  Banc b;
  attendre_echec(b.appeler(commande::exporter_coffre), ErreurCommande::CoffreAbsent);
  EXPECT_TRUE(b.plateforme.enregistrements.empty());
  b.creer();
  EXPECT_EQ(b.appeler(commande::exporter_coffre).valeur, false);  // dismissed
  ASSERT_EQ(b.plateforme.enregistrements.size(), 1u);
  EXPECT_EQ(b.plateforme.enregistrements[0].nom_propose, "mes-donnees-zelmo.zelmo");
  EXPECT_EQ(b.plateforme.enregistrements[0].dossier, fs::path("/home/enseignant/Documents"));
  EXPECT_FALSE(b.plateforme.enregistrements[0].filtre.has_value());
  b.plateforme.reponse_enregistrement = b.t / "transfert.zelmo";
  EXPECT_EQ(b.appeler(commande::exporter_coffre).valeur, true);
  EXPECT_EQ(lire_fichier(b.t / "transfert.zelmo"), lire_fichier(b.coffre()));
  EXPECT_FALSE(b.dernier.lire().has_value()) << "the export is not a document";
  b.plateforme.reponse_enregistrement = b.t / "dossier-absent" / "transfert.zelmo";
  attendre_echec(b.appeler(commande::exporter_coffre), ErreurCommande::DisqueInaccessible);
  b.plateforme.reponse_enregistrement = fs::path("relatif.zelmo");  // not a usable file path
  EXPECT_EQ(b.appeler(commande::exporter_coffre).valeur, false);
}

TEST(Commandes, InstallerUnTransfert) {
  Banc source;
  source.creer("mot de passe");
  ASSERT_TRUE(source.appeler(commande::enregistrer_coffre, {{"entrees", {{"k", "v"}}}}).succes);

  Banc b;
  // Dismissed, then files that must not be installed.
  EXPECT_EQ(b.appeler(commande::installer_coffre).valeur, false);
  ASSERT_EQ(b.plateforme.ouvertures.size(), 1u);
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->libelle, "Fichier de transfert ZELMO");
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->motif, "*.zelmo");
  struct Cas {
    const char* nom;
    std::string contenu;
    ErreurCommande attendu;
  };
  const Cas cas[] = {
      {"autre format", "{\"format\":\"zelmo-echange\",\"version\":1}", ErreurCommande::FichierIllisible},
      {"version récente", "{\"format\":\"zelmo-coffre\",\"version\":2}", ErreurCommande::VersionInconnue},
      {"pas du texte", "\xff\xfe{}", ErreurCommande::FichierIllisible},
  };
  for (const auto& c : cas) {
    ecrire_fichier(b.t / "choisi.zelmo", c.contenu);
    b.plateforme.reponse_ouverture = b.t / "choisi.zelmo";
    attendre_echec(b.appeler(commande::installer_coffre), c.attendu, c.nom);
    EXPECT_FALSE(fs::exists(b.coffre())) << c.nom;
  }
  b.plateforme.reponse_ouverture = b.t / "absent.zelmo";
  attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::DisqueInaccessible);
  {
    const int fd = ::open((b.t / "enorme.zelmo").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, 209715201), 0);
    ::close(fd);
    b.plateforme.reponse_ouverture = b.t / "enorme.zelmo";
    attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::FichierTropVolumineux);
  }

  b.plateforme.reponse_ouverture = source.coffre();
  EXPECT_EQ(b.appeler(commande::installer_coffre).valeur, true);
  EXPECT_EQ(lire_fichier(b.coffre()), lire_fichier(source.coffre()));
  EXPECT_EQ(permissions(b.coffre()), 0600u);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille");
  EXPECT_EQ(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}).valeur, (Json{{"k", "v"}}));

  // A vault already there: refused before any dialog.
  const auto dialogues = b.plateforme.ouvertures.size();
  attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::CoffreDejaPresent);
  EXPECT_EQ(b.plateforme.ouvertures.size(), dialogues);
}

TEST(Commandes, FichiersDEchange) {
  Banc b;
  b.sans_dossier = true;  // none of the three touches the data folder
  EXPECT_EQ(b.appeler(commande::ouvrir_fichier_echange).valeur, nullptr);
  ASSERT_EQ(b.plateforme.ouvertures.size(), 1u);
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->libelle, "Fichier d'échange ZELMO");
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->motif, "*.zelmo");

  ecrire_fichier(b.t / "echange.zelmo", "{\"format\":\"zelmo-echange\",\"titre\":\"Été\"}");
  b.plateforme.reponse_ouverture = b.t / "echange.zelmo";
  EXPECT_EQ(b.appeler(commande::ouvrir_fichier_echange).valeur, "{\"format\":\"zelmo-echange\",\"titre\":\"Été\"}");
  ecrire_fichier(b.t / "echange.zelmo", "\xc9t\xe9");
  attendre_echec(b.appeler(commande::ouvrir_fichier_echange), ErreurCommande::FichierIllisible);
  for (std::size_t taille : {std::size_t{20971520}, std::size_t{20971521}}) {
    const int fd = ::open((b.t / "limite.zelmo").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(taille)), 0);
    ::close(fd);
    b.plateforme.reponse_ouverture = b.t / "limite.zelmo";
    auto r = b.appeler(commande::ouvrir_fichier_echange);
    if (taille == 20971520) {
      EXPECT_TRUE(r.succes);
      EXPECT_EQ(r.valeur.get_ref<const std::string&>().size(), taille);
    } else {
      attendre_echec(r, ErreurCommande::FichierTropVolumineux);
    }
  }
  b.plateforme.reponse_ouverture = b.t / "absent.zelmo";
  attendre_echec(b.appeler(commande::ouvrir_fichier_echange), ErreurCommande::DisqueInaccessible);

  // Protected files: sealed before the dialog, opened without disk nor vault.
  const auto avant = b.plateforme.enregistrements.size();
  attendre_echec(b.appeler(commande::enregistrer_fichier_protege,
                           {{"nomPropose", "x.zelmo"}, {"texte", "t"}, {"motDePasse", "7 lettr"}}),
                 ErreurCommande::MotDePasseTropCourt);
  EXPECT_EQ(b.plateforme.enregistrements.size(), avant);
  const Json args = {{"nomPropose", "Échange: S3?.zelmo"}, {"texte", "données des élèves"}, {"motDePasse", "partagé 2026"}};
  EXPECT_EQ(b.appeler(commande::enregistrer_fichier_protege, args).valeur, false);
  EXPECT_EQ(b.plateforme.enregistrements.back().nom_propose, "Échange- S3-.zelmo");
  b.plateforme.reponse_enregistrement = b.t / "protege.zelmo";
  EXPECT_EQ(b.appeler(commande::enregistrer_fichier_protege, args).valeur, true);
  EXPECT_FALSE(b.dernier.lire().has_value());
  const std::string protege = lire_fichier(b.t / "protege.zelmo");
  EXPECT_EQ(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", protege}, {"motDePasse", "partagé 2026"}}).valeur,
            "données des élèves");
  attendre_echec(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", protege}, {"motDePasse", "autre chose"}}),
                 ErreurCommande::AccesRefuse);
  attendre_echec(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", "{}"}, {"motDePasse", "partagé 2026"}}),
                 ErreurCommande::FichierIllisible);
  b.plateforme.reponse_enregistrement = b.t / "absent" / "protege.zelmo";
  attendre_echec(b.appeler(commande::enregistrer_fichier_protege, args), ErreurCommande::DisqueInaccessible);
}

TEST(Commandes, SecretsEffacesApresLAppel) {
  Banc b;
  Appel appel{"creer_coffre", {{"motDePasse", "mot de passe secret"}}, {}};
  ASSERT_TRUE(commande::creer_coffre(b.s, appel).succes);
  EXPECT_EQ(appel.arguments["motDePasse"], "");
  Appel enregistrement{"enregistrer_coffre", {{"entrees", {{"cle", "texte confidentiel"}}}}, {}};
  ASSERT_TRUE(commande::enregistrer_coffre(b.s, enregistrement).succes);
  EXPECT_EQ(enregistrement.arguments["entrees"]["cle"], "");
}

// --- Documents

Reponse enregistrer(Banc& b, std::vector<unsigned char> octets, bool brut, std::optional<std::string> entete) {
  Appel appel{"enregistrer_fichier", Json::object(), Corps{std::move(octets), brut, std::move(entete)}};
  return commande::enregistrer_fichier(b.s, appel);
}

TEST(Documents, EnregistrerFichier) {
  Banc b;
  const std::vector<unsigned char> document = {'P', 'K', 3, 4, 0, 255};
  EXPECT_EQ(enregistrer(b, document, true, "fiche%20%C3%A9l%C3%A8ve.docx").valeur, false);
  ASSERT_EQ(b.plateforme.enregistrements.size(), 1u);
  EXPECT_EQ(b.plateforme.enregistrements[0].nom_propose, "fiche élève.docx");
  EXPECT_EQ(b.plateforme.enregistrements[0].dossier, fs::path("/home/enseignant/Documents"));
  EXPECT_FALSE(b.dernier.lire());

  b.plateforme.reponse_enregistrement = b.t / "fiche.docx";
  EXPECT_EQ(enregistrer(b, document, true, std::nullopt).valeur, true);
  EXPECT_EQ(b.plateforme.enregistrements.back().nom_propose, "export-zelmo");
  EXPECT_EQ(lire_fichier(b.t / "fiche.docx"), std::string(document.begin(), document.end()));
  EXPECT_EQ(b.dernier.lire(), b.t / "fiche.docx");

  // A JSON array of bytes is accepted as the same bytes; an empty raw body is a valid empty file.
  b.plateforme.reponse_enregistrement = b.t / "tableau.ods";
  const std::string tableau = "[80,75,3,4,0,255]";
  EXPECT_EQ(enregistrer(b, std::vector<unsigned char>(tableau.begin(), tableau.end()), false, "t.ods").valeur, true);
  EXPECT_EQ(lire_fichier(b.t / "tableau.ods"), std::string(document.begin(), document.end()));
  b.plateforme.reponse_enregistrement = b.t / "vide.txt";
  EXPECT_EQ(enregistrer(b, {}, true, "vide.txt").valeur, true);
  EXPECT_EQ(fs::file_size(b.t / "vide.txt"), 0u);

  // Bodies that are not bytes: refused before any dialog.
  const auto dialogues = b.plateforme.enregistrements.size();
  for (const char* corps : {"{\"octets\":[1]}", "[256]", "[-1]", "[1.5]", "[\"1\"]", "\"PK\"", "", "[1,", "null"}) {
    const std::string c(corps);
    auto r = enregistrer(b, std::vector<unsigned char>(c.begin(), c.end()), false, "x");
    EXPECT_FALSE(r.succes) << corps;
    EXPECT_EQ(r.valeur, "le contenu du fichier doit être transmis en octets") << corps;
  }
  EXPECT_EQ(b.plateforme.enregistrements.size(), dialogues);

  // A write error: a French sentence, the last document unchanged.
  b.plateforme.reponse_enregistrement = b.t / "absent" / "x.docx";
  auto r = enregistrer(b, document, true, "x.docx");
  EXPECT_FALSE(r.succes);
  EXPECT_THAT(r.valeur.get<std::string>(), testing::StartsWith("écriture impossible : "));
  EXPECT_EQ(b.dernier.lire(), b.t / "vide.txt");
}

TEST(Documents, OuvrirLeDernier) {
  Banc b;
  auto r = b.appeler(commande::ouvrir_dernier_export);
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.valeur, "aucun document n'a été exporté");
  EXPECT_TRUE(b.plateforme.fichiers_ouverts.empty());
  b.dernier.remplacer(b.t / "fiche.docx");
  EXPECT_EQ(b.appeler(commande::ouvrir_dernier_export).valeur, nullptr);
  EXPECT_EQ(b.plateforme.fichiers_ouverts, std::vector<fs::path>{b.t / "fiche.docx"});
  b.plateforme.erreur_ouverture_fichier = "aucune application associée";
  r = b.appeler(commande::ouvrir_dernier_export);
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.valeur, "ouverture impossible : aucune application associée");
}

// --- Through the dispatcher

struct Client {
  Repartiteur& r;
  Reponse appeler(const std::string& nom, const std::string& corps) {
    std::promise<Reponse> promesse;
    auto futur = promesse.get_future();
    r.repartir(
        nom, [corps] { return Corps{std::vector<unsigned char>(corps.begin(), corps.end()), false, std::nullopt}; },
        Repondeur([&promesse](bool succes, std::string json) {
          promesse.set_value(Reponse{succes, Json::parse(json)});
        }));
    return futur.get();
  }
};

TEST(Repartition, ArgumentsDecodesAvantDExecuter) {
  Banc b;
  Repartiteur r(2, 2);
  enregistrer_commandes(r, b.s);
  Client c{r};
  const std::set<std::string> codes = [] {
    std::set<std::string> s;
    for (auto e : toutes_les_erreurs()) s.insert(std::string(code(e)));
    return s;
  }();
  for (const auto& [nom, corps] : std::vector<std::pair<std::string, std::string>>{
           {"creer_coffre", "{}"}, {"creer_coffre", R"({"motDePasse":12345678})"}, {"creer_cofre", "{}"},
           {"enregistrer_coffre", R"({"entrees":{"a":1}})"}, {"dechiffrer_fichier_echange", R"({"fichier":"x"})"}}) {
    auto rep = c.appeler(nom, corps);
    EXPECT_FALSE(rep.succes) << nom << corps;
    EXPECT_FALSE(codes.contains(rep.valeur.get<std::string>())) << "a platform sentence: " << rep.valeur;
  }
  EXPECT_FALSE(fs::exists(b.coffre()));
  auto cree = c.appeler("creer_coffre", R"({"motDePasse":"mot de passe","session":"ignorée"})");
  EXPECT_TRUE(cree.succes);
  EXPECT_EQ(c.appeler("etat_coffre", "").valeur, "ouvert");
}

TEST(Repartition, LeVerrouDuCoffreSerialiseLesCommandes) {
  Banc b;
  b.creer();
  Repartiteur r(2, 4);
  enregistrer_commandes(r, b.s);
  Client c{r};
  // The export dialog stays open until released; a save meanwhile waits for it.
  std::mutex m;
  std::condition_variable cv;
  bool dialogue_ouvert = false, liberer = false;
  b.plateforme.pendant_dialogue = [&] {
    std::unique_lock v(m);
    dialogue_ouvert = true;
    cv.notify_all();
    cv.wait(v, [&] { return liberer; });
  };
  auto exporter = std::async(std::launch::async, [&] { return c.appeler("exporter_coffre", ""); });
  {
    std::unique_lock v(m);
    cv.wait(v, [&] { return dialogue_ouvert; });
  }
  std::atomic<bool> enregistre = false;
  auto enregistrer_async = std::async(std::launch::async, [&] {
    auto rep = c.appeler("enregistrer_coffre", R"({"entrees":{"a":"1"}})");
    enregistre = true;
    return rep;
  });
  // The three exchange commands take no lock: one answers while the dialog is open.
  auto dechiffre = c.appeler("dechiffrer_fichier_echange", R"({"fichier":"{}","motDePasse":"x"})");
  EXPECT_EQ(dechiffre.valeur, "fichier-illisible");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(enregistre.load());
  {
    std::lock_guard v(m);
    liberer = true;
  }
  cv.notify_all();
  EXPECT_EQ(exporter.get().valeur, false);
  EXPECT_TRUE(enregistrer_async.get().succes);
}

}  // namespace
}  // namespace zelmo::tests
