// The fourteen commands with a scripted platform: results, every error path, the open-vault state,
// backups taken by openings, document saving.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>
#include <tuple>

#include "commandes/erreurs.hpp"
#include "commandes/ligne_de_commande.hpp"
#include "commandes/registre.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::commandes;
using Json = nlohmann::json;
using Fonction = Reponse (*)(Services&, Appel&);

// Test bench wiring one Services object to a scripted platform, a temporary data folder, a fixed
// random source and a fixed clock. Its members are initialised in declaration order, so s comes
// after the three members it is built from. The data-folder callback captures this, so a Banc must
// stay where it was built and is never copied or moved.
struct Banc {
  DossierTemporaire t;
  PlateformeFactice plateforme;
  DernierExport dernier;
  Session session;
  AleatoireFixe alea;
  std::ostringstream erreurs;
  // When true, the data-folder callback yields no folder, which every vault command must report as
  // DisqueInaccessible.
  bool sans_dossier = false;
  Services s{plateforme, dernier, session};

  // The seed defaults to 3; a second bench built with another seed, as Banc autre(4) below, draws
  // different values from b.
  explicit Banc(std::uint64_t graine = 3) : alea(graine) {
    // Read on each call rather than once, so setting sans_dossier after construction still takes
    // effect.
    s.dossier_donnees = [this]() -> std::optional<fs::path> {
      if (sans_dossier) return std::nullopt;
      return dossier();
    };
    s.aleatoire = &alea;
    s.couts = couts_test;
    s.erreurs = &erreurs;
    // A fixed instant, so the daily backup name is known in advance; a test may swap this clock to
    // move to the next day.
    s.horloge = [] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{10}; };
  }
  // The vault lives at <temporary>/donnees/fr.zelmo.app/coffre.zelmo; backups and the provisional
  // name sit beside it in the same folder.
  fs::path dossier() const { return t / "donnees" / "fr.zelmo.app"; }
  fs::path coffre() const { return dossier() / "coffre.zelmo"; }

  // Runs one command directly, without the dispatcher, with an empty command name and no body.
  Reponse appeler(Fonction f, Json arguments = Json::object()) {
    Appel appel{"", std::move(arguments), {}};
    Reponse r = f(*this->s_ptr(), appel);
    // A reply sent as ready JSON text is compared as the value the page receives.
    if (r.brut) r.valeur = Json::parse(r.brut->texte());
    return r;
  }
  Services* s_ptr() { return &s; }

  // Creates a vault and returns its recovery code; a failed creation is recorded by EXPECT_TRUE
  // without stopping the test, and the empty string then returned lets later checks fail visibly.
  std::string creer(const std::string& mot_de_passe = "mot de passe") {
    auto r = appeler(commande::creer_coffre, {{"motDePasse", mot_de_passe}});
    EXPECT_TRUE(r.succes) << r.valeur;
    return r.succes ? r.valeur["codeSecours"].get<std::string>() : "";
  }
  // A new launch: the open vault is released (and wiped), the files stay.
  void redemarrer() {
    // The session is rebuilt in place, keeping its address, so s, built from this very member,
    // goes on seeing the new empty session.
    std::destroy_at(&session);
    std::construct_at(&session);
  }
};

// On failure a command's value is the error code as a JSON string, so comparing against
// Json(code(e)) checks both the error and its encoding.
void attendre_echec(const Reponse& r, ErreurCommande e, const char* contexte = "") {
  EXPECT_FALSE(r.succes) << contexte << " : " << r.valeur;
  EXPECT_EQ(r.valeur, Json(std::string(code(e)))) << contexte;
}

// Ties the error table to the shared configuration file, whose path comes from the build as
// ZELMO_CONFIGURATION.
TEST(ErreursCommande, CodesEtMessages) {
  // The shared configuration's list, in its order and byte for byte: the build turns it into C++
  // text (escaping, enumerator names) and the interface reads the same list.
  const Json configuration = Json::parse(lire_fichier(ZELMO_CONFIGURATION));
  const Json& liste = configuration.at("erreurs");
  // Both counts are asserted before the loop, so indexing liste and toutes_les_erreurs() by the
  // same i stays in range.
  ASSERT_EQ(toutes_les_erreurs().size(), 12u);
  ASSERT_EQ(liste.size(), 12u);
  std::set<std::string_view> vus;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    const ErreurCommande e = toutes_les_erreurs()[i];
    EXPECT_EQ(code(e), liste[i].at("code").get<std::string>()) << i;
    EXPECT_EQ(message(e), liste[i].at("message").get<std::string>()) << code(e);
    // insert returns false for a code already seen, so a duplicate code fails at its second
    // occurrence.
    EXPECT_TRUE(vus.insert(code(e)).second) << "code en double : " << code(e);
    EXPECT_TRUE(message(e).ends_with('.')) << code(e);
  }
  // A few read as text here, so that a damaged configuration cannot pass unseen: each enumerator
  // stands for its own code, and the messages keep their apostrophes, guillemets and figures.
  const std::tuple<ErreurCommande, const char*, const char*> litteraux[] = {
      {ErreurCommande::MotDePasseTropCourt, "mot-de-passe-trop-court",
       "Le mot de passe doit compter au moins 8 caractères."},
      {ErreurCommande::AccesRefuse, "acces-refuse", "Mot de passe ou code de secours incorrect."},
      {ErreurCommande::FichierIllisible, "fichier-illisible",
       "Ce fichier de données est illisible, endommagé, ou n'est pas un fichier ZELMO. Pour vos propres données, des "
       "copies quotidiennes se trouvent dans le dossier « sauvegardes »."},
      {ErreurCommande::Interne, "interne", "Une erreur inattendue s'est produite. Réessayez."},
      {ErreurCommande::CoffreTropVolumineux, "coffre-trop-volumineux",
       "Ces données sont trop volumineuses pour un coffre ZELMO (200 Mo au plus)."},
  };
  // Each literal tuple pins one enumerator to its exact code and message text.
  for (const auto& [e, c, m] : litteraux) {
    EXPECT_EQ(code(e), c);
    EXPECT_EQ(message(e), m) << c;
  }
  // Conversions of the other modules' failures.
  using coffre::TypeErreur;
  // The extra value 7 carried by the error does not change the command error it maps to.
  EXPECT_EQ(depuis(coffre::ErreurCoffre{TypeErreur::VersionInconnue, 7}), ErreurCommande::VersionInconnue);
  EXPECT_EQ(depuis(depot::ErreurFichier{std::make_error_code(std::errc::file_exists), ""}),
            ErreurCommande::CoffreDejaPresent);
  EXPECT_EQ(depuis(depot::ErreurFichier{std::make_error_code(std::errc::permission_denied), ""}),
            ErreurCommande::DisqueInaccessible);
  // The same file_exists code as two lines above maps to EmplacementOccupe instead of
  // CoffreDejaPresent once the third field is true.
  EXPECT_EQ(depuis(depot::ErreurFichier{std::make_error_code(std::errc::file_exists), "", true}),
            ErreurCommande::EmplacementOccupe);
  EXPECT_EQ(depuis(coffre::ErreurCoffre{TypeErreur::TropVolumineux}), ErreurCommande::CoffreTropVolumineux);
  using importation::TypeErreurLecture;
  EXPECT_EQ(depuis(importation::ErreurLecture{TypeErreurLecture::TropVolumineux, {}}),
            ErreurCommande::FichierTropVolumineux);
  EXPECT_EQ(depuis(importation::ErreurLecture{TypeErreurLecture::PasDuTexte, {}}), ErreurCommande::FichierIllisible);
}

// Every vault command, with arguments otherwise valid, must fail on a missing data folder before
// touching the platform.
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
  // Nine commands are listed; the three exchange-file commands are left out because they do not
  // use the data folder (see FichiersDEchange).
  for (const auto& [f, args] : cas) attendre_echec(b.appeler(f, args), ErreurCommande::DisqueInaccessible);
  // Export and install fail before their dialogs open, so neither dialog list gains an entry.
  EXPECT_TRUE(b.plateforme.enregistrements.empty() && b.plateforme.ouvertures.empty());
}

// Walks one vault through its whole life: absent, created and open, saved, locked after a restart,
// opened, re-keyed, recovered.
TEST(Commandes, CycleDeVie) {
  Banc b;
  // The state is one of three strings: "absent" with no file, "ouvert" with an open session,
  // "verrouille" with a file but no session.
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "absent");
  attendre_echec(b.appeler(commande::lire_coffre), ErreurCommande::CoffreVerrouille);
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::CoffreAbsent);

  const std::string code = b.creer();
  // Four groups of five digits or capital letters joined by dashes.
  EXPECT_THAT(code, testing::MatchesRegex("[0-9A-Z]{5}-[0-9A-Z]{5}-[0-9A-Z]{5}-[0-9A-Z]{5}"));
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  // Created files must be readable and writable by the owner only.
  EXPECT_EQ(permissions(b.coffre()), 0600u);
  EXPECT_FALSE(fs::exists(b.dossier() / "sauvegardes")) << "creating takes no backup";
  // A fresh vault holds no entries and reads as an empty JSON object.
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, Json::object());

  const Json entrees = {{"dnmade.fiches", "[]"}, {"zelmo.identite", "{\"nom\":\"Élise\"}"}};
  // A successful save answers null; entries map keys to text values, which are stored and read
  // back unchanged.
  EXPECT_EQ(b.appeler(commande::enregistrer_coffre, {{"entrees", entrees}}).valeur, nullptr);
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, entrees);

  // A new launch: nothing open, the file is there.
  b.redemarrer();
  // The file survived the restart but nothing is open, so the vault reads as locked and every
  // write is refused.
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
  // The backup is named after the day given by the bench clock, and an opening copies the vault
  // file byte for byte.
  const auto sauvegarde = b.dossier() / "sauvegardes" / "coffre-2026-03-05.zelmo";
  EXPECT_EQ(lire_fichier(sauvegarde), lire_fichier(b.coffre()));
  // Nothing was logged: the backup succeeded.
  EXPECT_EQ(b.erreurs.str(), "");

  // Re-keying: the code still opens; the recovery replaces the password and keeps the code.
  attendre_echec(b.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mauvais mot"}, {"nouveauMotDePasse", "court"}}),
                 ErreurCommande::MotDePasseTropCourt);
  // Wrong old password with a new password long enough: only now is the old password checked, so
  // the length check in the previous call ran first.
  attendre_echec(b.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mauvais mot"}, {"nouveauMotDePasse", "nouveau mdp"}}),
                 ErreurCommande::AccesRefuse);
  EXPECT_TRUE(b.appeler(commande::changer_mot_de_passe,
                        {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}})
                  .succes);
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, entrees);
  b.redemarrer();
  // After re-keying and a restart, the old password no longer opens the file.
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::AccesRefuse);
  EXPECT_EQ(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "nouveau mdp"}}).valeur, entrees);

  b.redemarrer();
  // "7 lettr" has seven characters, one under the eight the message requires, and the length is
  // checked before the code.
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "FAUX"}, {"nouveauMotDePasse", "7 lettr"}}),
                 ErreurCommande::MotDePasseTropCourt);
  // "troisième" is long enough, so the wrong code itself is what gets refused.
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "FAUX"}, {"nouveauMotDePasse", "troisième"}}),
                 ErreurCommande::AccesRefuse);
  // Another day: the backup of that day holds the file as it was before the recovery.
  b.s.horloge = [] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 6}; };
  const std::string avant = lire_fichier(b.coffre());
  std::string minuscules = code;
  // Lower-cases the code to check that recovery accepts it regardless of letter case.
  for (char& c : minuscules) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", minuscules}, {"nouveauMotDePasse", "troisième"}})
                .valeur,
            entrees);
  // The backup for the new day was taken before recovery rewrote the file, so it matches the file
  // read just before.
  EXPECT_EQ(lire_fichier(b.dossier() / "sauvegardes" / "coffre-2026-03-06.zelmo"), avant);
  // Recovery rewrote the vault file under the new password.
  EXPECT_NE(lire_fichier(b.coffre()), avant);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  b.redemarrer();
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "troisième"}}).succes);
  // The original code still works after a recovery, so recovery keeps the code.
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", code}, {"nouveauMotDePasse", "quatrième"}}).succes);
}

// Creation checks: short password, existing vault, failing random source.
TEST(Commandes, CreerCoffre) {
  Banc b;
  attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "7 lettr"}}), ErreurCommande::MotDePasseTropCourt);
  EXPECT_FALSE(fs::exists(b.coffre()));
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "absent");
  b.creer();
  const std::string avant = lire_fichier(b.coffre());
  attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "autre mot de passe"}}),
                 ErreurCommande::CoffreDejaPresent);
  // A vault already present is reported even with a too short password, so presence is checked
  // before length.
  attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "court"}}), ErreurCommande::CoffreDejaPresent);
  EXPECT_EQ(lire_fichier(b.coffre()), avant);
  // The random source failing is an internal error, and nothing is written.
  Banc c;
  // Makes the fixed random source fail, so creation fails inside the command.
  c.alea.echecs_apres = 0;
  attendre_echec(c.appeler(commande::creer_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::Interne);
  EXPECT_FALSE(fs::exists(c.coffre()));
  EXPECT_EQ(c.appeler(commande::etat_coffre).valeur, "absent");
}

// The open session and the file on disk can diverge; each command that reads the file notices.
TEST(Commandes, FichierDisparuOuRemplace) {
  Banc b;
  b.creer();
  fs::remove(b.coffre());
  // The state follows the session, not the disk, so it still reads as open after the file is
  // removed.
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
  // The other vault's file is refused as illegible rather than as a wrong password, because no
  // password was given.
  attendre_echec(b.appeler(commande::lire_coffre), ErreurCommande::FichierIllisible);

  // Damaged and newer files.
  b.redemarrer();
  // A well-formed header announcing version 2 is reported as an unknown version.
  ecrire_fichier(b.coffre(), "{\"format\":\"zelmo-coffre\",\"version\":2}");
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::VersionInconnue);
  // Truncated JSON text: no version can be read, so the file is illegible; the recovery path says
  // the same.
  ecrire_fichier(b.coffre(), "{\"format\":\"zelmo-coffre\"");
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::FichierIllisible);
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "x"}, {"nouveauMotDePasse", "mot de passe"}}),
                 ErreurCommande::FichierIllisible);
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille");
}

// A backup failure is logged but does not stop the opening.
TEST(Commandes, SauvegardeImpossibleNEmpechePasLOuverture) {
  Banc b;
  b.creer();
  b.redemarrer();
  // A plain file where the backup folder should be makes the backup impossible.
  ecrire_fichier(b.dossier() / "sauvegardes", "un fichier à la place du dossier");
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}).succes);
  EXPECT_THAT(b.erreurs.str(), testing::StartsWith("sauvegarde quotidienne impossible : "));
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
}

// Export copies the vault file to a place chosen in a save dialog.
TEST(Commandes, ExporterLeCoffre) {
  Banc b;
  attendre_echec(b.appeler(commande::exporter_coffre), ErreurCommande::CoffreAbsent);
  EXPECT_TRUE(b.plateforme.enregistrements.empty());
  b.creer();
  // Returns false when the dialog is dismissed, which is what the scripted platform does until a
  // reply path is set.
  EXPECT_EQ(b.appeler(commande::exporter_coffre).valeur, false);  // dismissed
  ASSERT_EQ(b.plateforme.enregistrements.size(), 1u);
  EXPECT_EQ(b.plateforme.enregistrements[0].nom_propose, "mes-donnees-zelmo.zelmo");
  // The dialog opens in the documents folder with no file-type filter.
  EXPECT_EQ(b.plateforme.enregistrements[0].dossier, fs::path("/home/enseignant/Documents"));
  EXPECT_FALSE(b.plateforme.enregistrements[0].filtre.has_value());
  EXPECT_EQ(b.plateforme.enregistrements[0].titre, "Enregistrer le fichier de transfert");
  b.plateforme.reponse_enregistrement = b.t / "transfert.zelmo";
  EXPECT_EQ(b.appeler(commande::exporter_coffre).valeur, true);
  EXPECT_EQ(lire_fichier(b.t / "transfert.zelmo"), lire_fichier(b.coffre()));
  // dernier is set only by document saves, so it stays empty after an export.
  EXPECT_FALSE(b.dernier.lire().has_value()) << "the export is not a document";
  b.plateforme.reponse_enregistrement = b.t / "dossier-absent" / "transfert.zelmo";
  // A chosen path in a folder that does not exist is a disk error.
  attendre_echec(b.appeler(commande::exporter_coffre), ErreurCommande::DisqueInaccessible);
  // A relative path is treated like a dismissed dialog: false, not an error.
  b.plateforme.reponse_enregistrement = fs::path("relatif.zelmo");  // not a usable file path
  EXPECT_EQ(b.appeler(commande::exporter_coffre).valeur, false);
}

// Installing copies a chosen transfer file into the data folder, but only if it is a vault file
// this version reads.
TEST(Commandes, InstallerUnTransfert) {
  Banc source;
  source.creer("mot de passe");
  ASSERT_TRUE(source.appeler(commande::enregistrer_coffre, {{"entrees", {{"k", "v"}}}}).succes);

  Banc b;
  // Dismissed, then files that must not be installed.
  EXPECT_EQ(b.appeler(commande::installer_coffre).valeur, false);
  ASSERT_EQ(b.plateforme.ouvertures.size(), 1u);
  // The open dialog filters on the *.zelmo pattern with its own label and title.
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->libelle, "Fichier de transfert ZELMO");
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->motif, "*.zelmo");
  EXPECT_EQ(b.plateforme.ouvertures[0].titre, "Ouvrir un fichier de transfert ZELMO");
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
    // A refused file leaves no vault behind.
    EXPECT_FALSE(fs::exists(b.coffre())) << c.nom;
  }
  b.plateforme.reponse_ouverture = b.t / "absent.zelmo";
  // A chosen path that does not exist is a disk error.
  attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::DisqueInaccessible);
  {
    const int fd = ::open((b.t / "enorme.zelmo").c_str(), O_WRONLY | O_CREAT, 0600);
    // ftruncate extends the new file to this size without writing any data, one byte past the
    // vault size limit that the refusal below checks.
    ASSERT_EQ(::ftruncate(fd, 209715201), 0);
    ::close(fd);
    b.plateforme.reponse_ouverture = b.t / "enorme.zelmo";
    // A transfer file is a vault: its own message, not the exchange file's.
    attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::CoffreTropVolumineux);
  }

  b.plateforme.reponse_ouverture = source.coffre();
  // A valid vault file is installed: true, with the bytes copied unchanged and owner-only
  // permissions.
  EXPECT_EQ(b.appeler(commande::installer_coffre).valeur, true);
  EXPECT_EQ(lire_fichier(b.coffre()), lire_fichier(source.coffre()));
  EXPECT_EQ(permissions(b.coffre()), 0600u);
  // Installing does not open the vault; the state is locked until a password is given.
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille");
  EXPECT_EQ(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}).valeur, (Json{{"k", "v"}}));

  // A vault already there: refused before any dialog.
  const auto dialogues = b.plateforme.ouvertures.size();
  attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::CoffreDejaPresent);
  // The open dialog count did not grow, so an existing vault is checked before the dialog opens.
  EXPECT_EQ(b.plateforme.ouvertures.size(), dialogues);
}

// Exchange-file commands run without the data folder; sans_dossier proves they never ask for it.
TEST(Commandes, FichiersDEchange) {
  Banc b;
  // Opening an exchange file returns its text as a JSON string, or null when the dialog is
  // dismissed.
  b.sans_dossier = true;  // none of the three touches the data folder
  EXPECT_EQ(b.appeler(commande::ouvrir_fichier_echange).valeur, nullptr);
  ASSERT_EQ(b.plateforme.ouvertures.size(), 1u);
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->libelle, "Fichier d'échange ZELMO");
  EXPECT_EQ(b.plateforme.ouvertures[0].filtre->motif, "*.zelmo");
  EXPECT_EQ(b.plateforme.ouvertures[0].titre, "Ouvrir un fichier d'échange ZELMO");

  ecrire_fichier(b.t / "echange.zelmo", "{\"format\":\"zelmo-echange\",\"titre\":\"Été\"}");
  b.plateforme.reponse_ouverture = b.t / "echange.zelmo";
  EXPECT_EQ(b.appeler(commande::ouvrir_fichier_echange).valeur, "{\"format\":\"zelmo-echange\",\"titre\":\"Été\"}");
  ecrire_fichier(b.t / "echange.zelmo", "\xc9t\xe9");
  // The file rewritten with other bytes is refused as illegible.
  attendre_echec(b.appeler(commande::ouvrir_fichier_echange), ErreurCommande::FichierIllisible);
  // The first size is accepted and returned in full; one byte more is refused, so the first size
  // is the exact exchange-file limit.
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
  // The short password was refused without opening the save dialog.
  EXPECT_EQ(b.plateforme.enregistrements.size(), avant);
  const Json args = {{"nomPropose", "Échange: S3?.zelmo"}, {"texte", "données des élèves"}, {"motDePasse", "partagé 2026"}};
  EXPECT_EQ(b.appeler(commande::enregistrer_fichier_protege, args).valeur, false);
  // The suggested name has ':' and '?' replaced by '-': "Échange: S3?.zelmo" becomes "Échange-
  // S3-.zelmo", with the accented letter kept.
  EXPECT_EQ(b.plateforme.enregistrements.back().nom_propose, "Échange- S3-.zelmo");
  EXPECT_EQ(b.plateforme.enregistrements.back().titre, "Enregistrer le fichier d'échange protégé");
  b.plateforme.reponse_enregistrement = b.t / "protege.zelmo";
  EXPECT_EQ(b.appeler(commande::enregistrer_fichier_protege, args).valeur, true);
  // A protected file is not a document, so dernier stays empty.
  EXPECT_FALSE(b.dernier.lire().has_value());
  const std::string protege = lire_fichier(b.t / "protege.zelmo");
  // The protected file's whole text is decrypted with the shared password alone, without a vault.
  EXPECT_EQ(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", protege}, {"motDePasse", "partagé 2026"}}).valeur,
            "données des élèves");
  attendre_echec(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", protege}, {"motDePasse", "autre chose"}}),
                 ErreurCommande::AccesRefuse);
  // A JSON object that is not a protected file is refused as illegible, not as a wrong password.
  attendre_echec(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", "{}"}, {"motDePasse", "partagé 2026"}}),
                 ErreurCommande::FichierIllisible);
  b.plateforme.reponse_enregistrement = b.t / "absent" / "protege.zelmo";
  attendre_echec(b.appeler(commande::enregistrer_fichier_protege, args), ErreurCommande::DisqueInaccessible);
}

// After a command returns, the secrets in its arguments have been blanked in the caller's Appel.
TEST(Commandes, SecretsEffacesApresLAppel) {
  Banc b;
  Appel appel{"creer_coffre", {{"motDePasse", "mot de passe secret"}}, {}};
  ASSERT_TRUE(commande::creer_coffre(b.s, appel).succes);
  // The password argument is left as an empty string.
  EXPECT_EQ(appel.arguments["motDePasse"], "");
  Appel enregistrement{"enregistrer_coffre", {{"entrees", {{"cle", "texte confidentiel"}}}}, {}};
  ASSERT_TRUE(commande::enregistrer_coffre(b.s, enregistrement).succes);
  // The saved entry text is blanked too, not only the passwords.
  EXPECT_EQ(enregistrement.arguments["entrees"]["cle"], "");
}


// --- Faults of the foundation: each one a behaviour, tested here through the commands.

// A folder sync that fails after the rename: the file was replaced, so the command succeeds and
// the open vault follows the file (creation, password change, save).
TEST(Commandes, SynchronisationDuDossierRefuseeApresLeRenommage) {
  // Writes and file syncs go to the real calls; the third hook always fails with EIO, and the
  // message checked below shows it is the data folder's sync.
  Banc b;
  depot::Systeme systeme{[](int fd, const void* p, std::size_t n) { return ::write(fd, p, n); },
                         [](int fd) { return ::fsync(fd); },
                         [](int) {
                           errno = EIO;
                           return -1;
                         }};
  // The bench's services use these hooks instead of the default system calls.
  b.s.systeme = &systeme;
  // Creation: the code is shown, the vault is open, the file opens with both accesses.
  const std::string code = b.creer("mot de passe");
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "ouvert");
  EXPECT_THAT(b.erreurs.str(), testing::HasSubstr("synchronisation du dossier de données impossible"));
  // The file is checked directly, outside the commands, to show the rename really took place.
  ASSERT_TRUE(coffre::ouvrir(lire_fichier(b.coffre()), "mot de passe"));
  AleatoireFixe alea;
  // A separate random source, since the recovery path draws random values while rewriting its
  // result.
  ASSERT_TRUE(coffre::ouvrir_par_secours(lire_fichier(b.coffre()), code, "un autre mot", alea));
  // Save.
  const Json entrees = {{"dnmade.fiches", "[1]"}};
  EXPECT_EQ(b.appeler(commande::enregistrer_coffre, {{"entrees", entrees}}).valeur, nullptr);
  EXPECT_EQ(coffre::ouvrir(lire_fichier(b.coffre()), "mot de passe")->entrees, entrees);
  // Password change: success, and the next save keeps the new password (the session followed).
  EXPECT_TRUE(b.appeler(commande::changer_mot_de_passe,
                        {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}})
                  .succes);
  EXPECT_EQ(b.appeler(commande::enregistrer_coffre, {{"entrees", {{"a", "b"}}}}).valeur, nullptr);
  const std::string fichier = lire_fichier(b.coffre());
  // The file written by the save after re-keying no longer opens with the old password.
  EXPECT_EQ(coffre::ouvrir(fichier, "mot de passe").erreur().type, coffre::TypeErreur::AccesRefuse);
  EXPECT_EQ(coffre::ouvrir(fichier, "nouveau mdp")->entrees, (Json{{"a", "b"}}));
  // Recovery: the same.
  b.redemarrer();
  EXPECT_TRUE(b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", code}, {"nouveauMotDePasse", "troisième"}})
                  .succes);
  EXPECT_EQ(b.appeler(commande::enregistrer_coffre, {{"entrees", {{"c", "d"}}}}).valeur, nullptr);
  EXPECT_EQ(coffre::ouvrir(lire_fichier(b.coffre()), "troisième")->entrees, (Json{{"c", "d"}}));
}

// Whatever stands at the vault's name, every command examines it the same way and says what is
// wrong: a dangling link is neither "absent" on one side nor "already there" on the other.
TEST(Commandes, LienOuDossierALaPlaceDuCoffre) {
  // Runs the same checks once with a dangling symbolic link and once with a folder at the vault's
  // name.
  for (const bool dossier : {false, true}) {
    Banc b;
    fs::create_directories(b.dossier());
    if (dossier) {
      fs::create_directory(b.coffre());
    } else {
      // The link points to a file that does not exist, so a check that follows links would find
      // nothing there.
      fs::create_symlink(b.t / "disparu.zelmo", b.coffre());
    }
    const char* cas = dossier ? "dossier" : "lien pendant";
    // Something is there: a vault to unlock, never a place to create one.
    EXPECT_EQ(b.appeler(commande::etat_coffre).valeur, "verrouille") << cas;
    attendre_echec(b.appeler(commande::creer_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::EmplacementOccupe,
                   cas);
    attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::EmplacementOccupe, cas);
    // Installation was refused before its dialog opened.
    EXPECT_TRUE(b.plateforme.ouvertures.empty()) << cas;
    attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}),
                   ErreurCommande::EmplacementOccupe, cas);
    attendre_echec(
        b.appeler(commande::ouvrir_coffre_par_secours, {{"codeSecours", "X"}, {"nouveauMotDePasse", "mot de passe"}}),
        ErreurCommande::EmplacementOccupe, cas);
    attendre_echec(b.appeler(commande::exporter_coffre), ErreurCommande::EmplacementOccupe, cas);
    // symlink_status looks at the link itself, so this holds for a dangling link too: no command
    // removed what was there.
    EXPECT_TRUE(fs::exists(fs::symlink_status(b.coffre()))) << cas;
  }
  // A vault file reached through a link is not read through it either.
  Banc b;
  b.creer();
  b.redemarrer();
  // Moves the real vault aside and puts a link to it at the vault's name.
  fs::rename(b.coffre(), b.t / "ailleurs.zelmo");
  fs::create_symlink(b.t / "ailleurs.zelmo", b.coffre());
  // Even though the link leads to a valid vault, opening refuses it instead of following it.
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::EmplacementOccupe);
}

// A folder left at the temporary name: an empty one is removed and the save goes through; one
// that holds something stays, and the save says what blocks it (not a message about the disk).
TEST(Commandes, DossierALaPlaceDuFichierProvisoire) {
  Banc b;
  b.creer();
  // The save first writes to this provisional name beside the vault, then renames it.
  const auto provisoire = b.dossier() / "coffre.zelmo.provisoire";
  fs::create_directory(provisoire);
  EXPECT_EQ(b.appeler(commande::enregistrer_coffre, {{"entrees", {{"a", "1"}}}}).valeur, nullptr);
  // An empty folder at that name was removed and the save went through.
  EXPECT_FALSE(fs::exists(provisoire));
  fs::create_directory(provisoire);
  ecrire_fichier(provisoire / "note.txt", "à quelqu'un");
  // A folder holding a file is kept, and the save reports the name as taken rather than a disk
  // error.
  attendre_echec(b.appeler(commande::enregistrer_coffre, {{"entrees", {{"a", "2"}}}}), ErreurCommande::EmplacementOccupe);
  EXPECT_EQ(lire_fichier(provisoire / "note.txt"), "à quelqu'un");
  // The refused save changed nothing: the previous save is still what is read.
  EXPECT_EQ(b.appeler(commande::lire_coffre).valeur, (Json{{"a", "1"}}));
}

// One limit for what a save may hold: the largest file every reader accepts. The largest save is
// read back by each of them; one byte more is refused before anything is written.
TEST(Commandes, LaPlusGrandeSauvegardeSeRelit) {
  Banc b;
  b.creer();
  // The open vault gives the file size a plaintext of a given length would produce.
  const auto& coffre_ouvert = *b.session.acceder().coffre();
  // {"k":"…"}: 8 bytes around the value.
  std::size_t valeur = coffre::taille_max_fichier / 4 * 3;
  while (coffre_ouvert.taille_fichier(valeur + 8) > coffre::taille_max_fichier) --valeur;
  // With valeur+8 fitting and valeur+9 not, valeur is the largest value that still fits: the loop
  // starts at three quarters of the limit and steps down one byte at a time.
  ASSERT_GT(coffre_ouvert.taille_fichier(valeur + 9), coffre::taille_max_fichier);
  {
    std::string grand(valeur, 'x');
    auto r = b.appeler(commande::enregistrer_coffre, {{"entrees", {{"k", std::move(grand)}}}});
    ASSERT_TRUE(r.succes) << r.valeur;
  }
  // The written file is at most the limit and at least limit−3, so the test reaches the limit
  // closely.
  EXPECT_LE(fs::file_size(b.coffre()), coffre::taille_max_fichier);
  EXPECT_GT(fs::file_size(b.coffre()), coffre::taille_max_fichier - 4);
  {
    // Read back by the open vault (its canonical text, the value and 8 bytes around it)…
    Appel appel{"lire_coffre"};
    auto lu = commande::lire_coffre(b.s, appel);
    ASSERT_TRUE(lu.succes && lu.brut);
    // The raw reply is the vault's canonical text: the value plus the 8 bytes of {"k":""}.
    EXPECT_EQ(lu.brut->texte().size(), valeur + 8);
    // … and by the reading tool, which takes what a transfer file may be.
    std::ostringstream sortie, erreurs;
    // The command-line verify accepts the largest save, so the save limit does not exceed what the
    // tool reads.
    EXPECT_EQ(ligne_de_commande({"coffre", "verifier", b.coffre().string()}, -1, sortie, erreurs), 0)
        << erreurs.str();
  }
  {
    // One byte beyond: the reading tool says the vault's own message, not the exchange file's.
    const int fd = ::open((b.t / "enorme.zelmo").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(coffre::taille_max_fichier) + 1), 0);
    ::close(fd);
    std::ostringstream sortie, erreurs;
    // A sparse file one byte over the limit: the tool exits 1 with the vault's own size message.
    EXPECT_EQ(ligne_de_commande({"coffre", "verifier", (b.t / "enorme.zelmo").string()}, -1, sortie, erreurs), 1);
    EXPECT_EQ(erreurs.str(), std::string(message(ErreurCommande::CoffreTropVolumineux)) + "\n");
  }
  const std::string avant_taille = std::to_string(fs::file_size(b.coffre()));
  {
    std::string trop(valeur + 1, 'x');
    attendre_echec(b.appeler(commande::enregistrer_coffre, {{"entrees", {{"k", std::move(trop)}}}}),
                   ErreurCommande::CoffreTropVolumineux);
  }
  // The file size is unchanged, so the oversized save was refused before any write.
  EXPECT_EQ(std::to_string(fs::file_size(b.coffre())), avant_taille);
  // Through the channel, the body read without a DOM: the same refusal.
  Repartiteur r(1, 1);
  // The same commands registered on a dispatcher, to check a save that arrives as a raw body.
  enregistrer_commandes(r, b.s);
  {
    // One byte too many in the value, sent as JSON text for the dispatcher to read.
    std::string corps = "{\"entrees\":{\"k\":\"" + std::string(valeur + 1, 'x') + "\"}}";
    std::promise<std::pair<bool, std::string>> promesse;
    r.repartir(
        "enregistrer_coffre",
        [&corps] { return Corps{std::vector<unsigned char>(corps.begin(), corps.end()), false, std::nullopt}; },
        Repondeur([&](bool ok, std::string json) { promesse.set_value({ok, std::move(json)}); }));
    // The reply reaches the callback as JSON text, here the quoted error code.
    EXPECT_EQ(promesse.get_future().get(), std::make_pair(false, std::string("\"coffre-trop-volumineux\"")));
  }
  // A body larger than the channel takes is the same refusal for a save.
  {
    // A body reader that throws CorpsTropVolumineux is turned into the vault's size error for a
    // save.
    std::promise<std::pair<bool, std::string>> promesse;
    r.repartir(
        "enregistrer_coffre", []() -> Corps { throw CorpsTropVolumineux(); },
        Repondeur([&](bool ok, std::string json) { promesse.set_value({ok, std::move(json)}); }));
    EXPECT_EQ(promesse.get_future().get(), std::make_pair(false, std::string("\"coffre-trop-volumineux\"")));
  }
}

// A protected exchange file is written within what the exchange screen opens.
TEST(Commandes, FichierProtegeDansLaLimiteDesEchanges) {
  Banc b;
  b.plateforme.reponse_enregistrement = b.t / "protege.zelmo";
  // Saves a protected file whose text is n copies of 'e' under a fixed password.
  const auto essai = [&](std::size_t n) {
    return b.appeler(commande::enregistrer_fichier_protege,
                     {{"nomPropose", "x.zelmo"}, {"texte", std::string(n, 'e')}, {"motDePasse", "partagé 2026"}});
  };
  // Three quarters of the exchange limit minus 600 bytes of text; the test shows the resulting
  // file fits.
  std::size_t n = coffre::taille_max_fichier_echange / 4 * 3 - 600;
  ASSERT_EQ(essai(n).valeur, true);
  EXPECT_LE(fs::file_size(b.t / "protege.zelmo"), coffre::taille_max_fichier_echange);
  b.plateforme.reponse_ouverture = b.t / "protege.zelmo";
  // The file just written opens through the exchange-file command, so its size is within the
  // exchange limit.
  EXPECT_TRUE(b.appeler(commande::ouvrir_fichier_echange).succes);
  const auto dialogues = b.plateforme.enregistrements.size();
  attendre_echec(essai(coffre::taille_max_fichier_echange), ErreurCommande::FichierTropVolumineux);
  // An over-limit text is refused before the save dialog opens.
  EXPECT_EQ(b.plateforme.enregistrements.size(), dialogues) << "refused before the dialog";
}

// A valid vault followed by a NUL byte (and anything) is not a vault file.
TEST(Commandes, OctetNulApresLeCoffre) {
  Banc source;
  source.creer("mot de passe");
  const std::string fichier = lire_fichier(source.coffre());
  // Each suffix adds a NUL byte after the valid file, alone or with other bytes before or after
  // it.
  for (const auto& suite : {std::string("\0", 1), std::string("\0{}", 3), std::string(" \0 ", 3), std::string("\n\0x", 3)}) {
    Banc b;
    ecrire_fichier(b.t / "choisi.zelmo", fichier + suite);
    b.plateforme.reponse_ouverture = b.t / "choisi.zelmo";
    // Installation refuses the file and leaves no vault.
    attendre_echec(b.appeler(commande::installer_coffre), ErreurCommande::FichierIllisible);
    EXPECT_FALSE(fs::exists(b.coffre()));
    std::ostringstream sortie, erreurs;
    // The command-line verify refuses it too, with the illegible-file message.
    EXPECT_EQ(ligne_de_commande({"coffre", "verifier", (b.t / "choisi.zelmo").string()}, -1, sortie, erreurs), 1);
    EXPECT_EQ(erreurs.str(), std::string(message(ErreurCommande::FichierIllisible)) + "\n");
    fs::create_directories(b.dossier());
    ecrire_fichier(b.coffre(), fichier + suite);
    // Placed directly at the vault's name, the file is refused on opening as well.
    attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::FichierIllisible);
  }
}

// A decrypted text nested 200,000 levels deep: refused as illegible, and the process lives on.
std::string imbrique(std::size_t niveaux) {
  // Builds an object with n nested empty arrays: imbrique(2) gives {"a":[[]]}.
  return "{\"a\":" + std::string(niveaux, '[') + std::string(niveaux, ']') + "}";
}

TEST(Commandes, TexteClairProfondementImbrique) {
  const std::string texte = imbrique(200000);
  Banc b;
  AleatoireFixe alea(9);
  // A fresh vault whose key seals the deep text, so authentication succeeds and only reading the
  // text can fail.
  auto cree = coffre::creer("mot de passe", couts_test, alea);
  ASSERT_TRUE(cree);
  // The deep text is encrypted as-is, without being read as JSON.
  auto fichier = cree->coffre.sceller_texte(texte, alea);
  ASSERT_TRUE(fichier);
  fs::create_directories(b.dossier());
  ecrire_fichier(b.coffre(), *fichier);
  attendre_echec(b.appeler(commande::ouvrir_coffre, {{"motDePasse", "mot de passe"}}), ErreurCommande::FichierIllisible);
  attendre_echec(b.appeler(commande::ouvrir_coffre_par_secours,
                           {{"codeSecours", cree->code_secours}, {"nouveauMotDePasse", "mot de passe"}}),
                 ErreurCommande::FichierIllisible);
  // The same sealed file refused through the exchange decrypt command.
  attendre_echec(b.appeler(commande::dechiffrer_fichier_echange, {{"fichier", *fichier}, {"motDePasse", "mot de passe"}}),
                 ErreurCommande::FichierIllisible);
  // The open vault's own file replaced by it: reading and re-keying refuse it too.
  Banc c;
  c.creer("mot de passe");
  // Sealed under the open session's key, so the file authenticates and only its content is
  // refused.
  auto meme_cle = c.session.acceder().coffre()->sceller_texte(texte, alea);
  ASSERT_TRUE(meme_cle);
  ecrire_fichier(c.coffre(), *meme_cle);
  attendre_echec(c.appeler(commande::lire_coffre), ErreurCommande::FichierIllisible);
  attendre_echec(c.appeler(commande::changer_mot_de_passe,
                           {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}}),
                 ErreurCommande::FichierIllisible);
  // And the reading tool.
  int tube[2];
  // A pipe feeds the password to the command-line tool as if typed.
  ASSERT_EQ(::pipe(tube), 0);
  // "mot de passe" is 12 bytes plus a newline, 13 in all.
  ASSERT_EQ(::write(tube[1], "mot de passe\n", 13), 13);
  ::close(tube[1]);
  std::ostringstream sortie, erreurs;
  // The tool's lire command reads b's deep file, exits 1 with the illegible message and prints
  // nothing.
  EXPECT_EQ(ligne_de_commande({"coffre", "lire", b.coffre().string()}, tube[0], sortie, erreurs), 1);
  ::close(tube[0]);
  EXPECT_EQ(erreurs.str(), std::string(message(ErreurCommande::FichierIllisible)) + "\n");
  EXPECT_EQ(sortie.str(), "");
}

// A value nested without bound is wiped without recursion.
TEST(Commandes, EffacementSansRecursion) {
  // The parsed value really is 200,000 arrays deep; wiping it must not overflow the stack.
  Json profond = Json::parse(imbrique(200000));
  ASSERT_TRUE(profond.is_object());
  coffre::effacer(profond);
  Json avec_textes = Json::array();
  Json* courant = &avec_textes;
  // Each level holds a string then an array; courant points into the newest array, and only that
  // child gets new elements, so the pointer stays valid.
  for (int i = 0; i < 200000; ++i) {
    courant->push_back("secret");
    courant->push_back(Json::array());
    courant = &courant->back();
  }
  coffre::effacer(avec_textes);
  // avec_textes[1][1][1][0] is the string of the fourth level, so strings below the top are wiped
  // too.
  EXPECT_EQ(avec_textes[0], "");
  EXPECT_EQ(avec_textes[1][1][1][0], "");
}

// --- Documents

Reponse enregistrer(Banc& b, std::vector<unsigned char> octets, bool brut, std::optional<std::string> entete) {
  // Sends a body, a raw-bytes flag and an optional header straight to enregistrer_fichier, without
  // the dispatcher.
  Appel appel{"enregistrer_fichier", Json::object(), Corps{std::move(octets), brut, std::move(entete)}};
  return commande::enregistrer_fichier(b.s, appel);
}

TEST(Documents, EnregistrerFichier) {
  Banc b;
  // Arbitrary bytes including 0 and 255, to show the file is written unchanged.
  const std::vector<unsigned char> document = {'P', 'K', 3, 4, 0, 255};
  // The percent-encoded header is decoded into the suggested name; the dialog is dismissed, so
  // false.
  EXPECT_EQ(enregistrer(b, document, true, "fiche%20%C3%A9l%C3%A8ve.docx").valeur, false);
  ASSERT_EQ(b.plateforme.enregistrements.size(), 1u);
  EXPECT_EQ(b.plateforme.enregistrements[0].nom_propose, "fiche élève.docx");
  EXPECT_EQ(b.plateforme.enregistrements[0].dossier, fs::path("/home/enseignant/Documents"));
  EXPECT_EQ(b.plateforme.enregistrements[0].titre, "Enregistrer le document");
  EXPECT_FALSE(b.dernier.lire());

  b.plateforme.reponse_enregistrement = b.t / "fiche.docx";
  EXPECT_EQ(enregistrer(b, document, true, std::nullopt).valeur, true);
  // Without a header the suggested name is "export-zelmo".
  EXPECT_EQ(b.plateforme.enregistrements.back().nom_propose, "export-zelmo");
  EXPECT_EQ(lire_fichier(b.t / "fiche.docx"), std::string(document.begin(), document.end()));
  // A successful save records the file as the last exported document.
  EXPECT_EQ(b.dernier.lire(), b.t / "fiche.docx");

  // A JSON array of bytes is accepted as the same bytes; an empty raw body is a valid empty file.
  b.plateforme.reponse_enregistrement = b.t / "tableau.ods";
  // With the raw flag off, a JSON array of bytes is decoded: 80 and 75 are 'P' and 'K', so this is
  // the same document.
  const std::string tableau = "[80,75,3,4,0,255]";
  EXPECT_EQ(enregistrer(b, std::vector<unsigned char>(tableau.begin(), tableau.end()), false, "t.ods").valeur, true);
  EXPECT_EQ(lire_fichier(b.t / "tableau.ods"), std::string(document.begin(), document.end()));
  b.plateforme.reponse_enregistrement = b.t / "vide.txt";
  // An empty raw body is written as a zero-byte file.
  EXPECT_EQ(enregistrer(b, {}, true, "vide.txt").valeur, true);
  EXPECT_EQ(fs::file_size(b.t / "vide.txt"), 0u);

  // Bodies that are not bytes: refused before any dialog.
  const auto dialogues = b.plateforme.enregistrements.size();
  // An object, values out of 0–255, a fraction, a string element, a string, empty text, truncated
  // JSON and null are all refused.
  for (const char* corps : {"{\"octets\":[1]}", "[256]", "[-1]", "[1.5]", "[\"1\"]", "\"PK\"", "", "[1,", "null"}) {
    const std::string c(corps);
    auto r = enregistrer(b, std::vector<unsigned char>(c.begin(), c.end()), false, "x");
    EXPECT_FALSE(r.succes) << corps;
    EXPECT_EQ(r.valeur, "le contenu du fichier doit être transmis en octets") << corps;
  }
  // None of these bodies opened the save dialog.
  EXPECT_EQ(b.plateforme.enregistrements.size(), dialogues);

  // A write error: a French sentence, the last document unchanged.
  b.plateforme.reponse_enregistrement = b.t / "absent" / "x.docx";
  auto r = enregistrer(b, document, true, "x.docx");
  EXPECT_FALSE(r.succes);
  EXPECT_THAT(r.valeur.get<std::string>(), testing::StartsWith("écriture impossible : "));
  // The failed write left the last document unchanged.
  EXPECT_EQ(b.dernier.lire(), b.t / "vide.txt");
}

TEST(Documents, OuvrirLeDernier) {
  Banc b;
  auto r = b.appeler(commande::ouvrir_dernier_export);
  EXPECT_FALSE(r.succes);
  // With nothing exported the command fails with this sentence and opens nothing.
  EXPECT_EQ(r.valeur, "aucun document n'a été exporté");
  EXPECT_TRUE(b.plateforme.fichiers_ouverts.empty());
  b.dernier.remplacer(b.t / "fiche.docx");
  EXPECT_EQ(b.appeler(commande::ouvrir_dernier_export).valeur, nullptr);
  // The recorded path is handed to the platform to open.
  EXPECT_EQ(b.plateforme.fichiers_ouverts, std::vector<fs::path>{b.t / "fiche.docx"});
  b.plateforme.erreur_ouverture_fichier = "aucune application associée";
  r = b.appeler(commande::ouvrir_dernier_export);
  EXPECT_FALSE(r.succes);
  // A platform opening error is passed on after a fixed prefix.
  EXPECT_EQ(r.valeur, "ouverture impossible : aucune application associée");
}

// --- Through the dispatcher

struct Client {
  // Calls through a dispatcher and blocks until the reply arrives.
  Repartiteur& r;
  Reponse appeler(const std::string& nom, const std::string& corps) {
    std::promise<Reponse> promesse;
    auto futur = promesse.get_future();
    // The body reader copies the text, so it works whenever the dispatcher runs it.
    r.repartir(
        nom, [corps] { return Corps{std::vector<unsigned char>(corps.begin(), corps.end()), false, std::nullopt}; },
        Repondeur([&promesse](bool succes, std::string json) {
          // The promise is captured by reference; futur.get() below keeps it alive until the reply
          // is set.
          promesse.set_value(Reponse{succes, Json::parse(json)});
        }));
    return futur.get();
  }
};

TEST(Repartition, ArgumentsDecodesAvantDExecuter) {
  Banc b;
  // A dispatcher with every command registered against the bench services.
  Repartiteur r(2, 2);
  enregistrer_commandes(r, b.s);
  Client c{r};
  // All command error codes, to tell them apart from argument-decoding failures.
  const std::set<std::string> codes = [] {
    std::set<std::string> s;
    for (auto e : toutes_les_erreurs()) s.insert(std::string(code(e)));
    return s;
  }();
  // A missing argument, a number as password, an unknown name, a number as entry value and a
  // missing password.
  for (const auto& [nom, corps] : std::vector<std::pair<std::string, std::string>>{
           {"creer_coffre", "{}"}, {"creer_coffre", R"({"motDePasse":12345678})"}, {"creer_cofre", "{}"},
           {"enregistrer_coffre", R"({"entrees":{"a":1}})"}, {"dechiffrer_fichier_echange", R"({"fichier":"x"})"}}) {
    auto rep = c.appeler(nom, corps);
    EXPECT_FALSE(rep.succes) << nom << corps;
    // Each is refused with a sentence, not a command error code, so it failed while decoding,
    // before the command ran.
    EXPECT_FALSE(codes.contains(rep.valeur.get<std::string>())) << "a platform sentence: " << rep.valeur;
  }
  EXPECT_FALSE(fs::exists(b.coffre()));
  // An unknown member is ignored and creation goes through.
  auto cree = c.appeler("creer_coffre", R"({"motDePasse":"mot de passe","session":"ignorée"})");
  EXPECT_TRUE(cree.succes);
  // An empty body is accepted for a command without arguments.
  EXPECT_EQ(c.appeler("etat_coffre", "").valeur, "ouvert");
}

TEST(Repartition, LeVerrouDuCoffreSerialiseLesCommandes) {
  Banc b;
  b.creer();
  // The export holds the vault lock while its dialog stays open; a save must wait, an exchange
  // decrypt must not.
  Repartiteur r(2, 4);
  enregistrer_commandes(r, b.s);
  Client c{r};
  // The export dialog stays open until released; a save meanwhile waits for it.
  std::mutex m;
  std::condition_variable cv;
  bool dialogue_ouvert = false, liberer = false;
  // Runs inside the dialog: signals it is open, then blocks until liberer is set.
  b.plateforme.pendant_dialogue = [&] {
    std::unique_lock v(m);
    dialogue_ouvert = true;
    cv.notify_all();
    cv.wait(v, [&] { return liberer; });
  };
  auto exporter = std::async(std::launch::async, [&] { return c.appeler("exporter_coffre", ""); });
  {
    std::unique_lock v(m);
    // Waits until the export is inside its dialog, so the save below starts while the lock is
    // held.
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
  // Gives the save time to finish if it were not blocked; 50 ms shows waiting, not a deadline.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The save has not finished while the dialog is open.
  EXPECT_FALSE(enregistre.load());
  {
    std::lock_guard v(m);
    liberer = true;
  }
  cv.notify_all();
  // The dismissed export returns false; only then can the save finish and succeed.
  EXPECT_EQ(exporter.get().valeur, false);
  EXPECT_TRUE(enregistrer_async.get().succes);
}

// Key derivations that take no lock have their own lane, one at a time: four slow openings of
// protected files never hold back a save or a state query.
TEST(Repartition, LesDerivationsNeRetiennentPasLesAutresCommandes) {
  Banc b;
  b.creer();
  Repartiteur r(2, 4);
  enregistrer_commandes(r, b.s);
  // Exchange decryption runs on the derivation lane; saves, state queries, reads and
  // protected-file saves on the long lane.
  EXPECT_EQ(r.voie("dechiffrer_fichier_echange"), Voie::Derivation);
  for (const char* nom : {"etat_coffre", "enregistrer_coffre", "lire_coffre", "enregistrer_fichier_protege"})
    EXPECT_EQ(r.voie(nom), Voie::Longue) << nom;
  // Slow on purpose: each opening derives at 256 MiB, three passes (well over a second on a busy
  // machine, against a few milliseconds for a small save).
  AleatoireFixe alea(6);
  // A protected file made with the slow costs the comment above describes.
  auto protege = coffre::proteger_texte("texte", "mot de passe", {256 * 1024, 3, 1}, alea);
  ASSERT_TRUE(protege);
  Client c{r};
  // Counts finished derivations, to show they are still running when the save and query answer.
  std::atomic<int> derivations_finies = 0;
  std::vector<std::future<bool>> derivations;
  const std::string corps = Json{{"fichier", *protege}, {"motDePasse", "mot de passe"}}.dump();
  // Four decryptions queued at once; each has its own promise, shared with the reply callback.
  for (int i = 0; i < 4; ++i) {
    auto promesse = std::make_shared<std::promise<bool>>();
    derivations.push_back(promesse->get_future());
    r.repartir(
        "dechiffrer_fichier_echange",
        [corps] { return Corps{std::vector<unsigned char>(corps.begin(), corps.end()), false, std::nullopt}; },
        Repondeur([promesse, &derivations_finies](bool ok, std::string json) {
          // Set only when a derivation has produced its reply.
          ++derivations_finies;
          promesse->set_value(ok && json == "\"texte\"");
        }));
  }
  // Both answered while the first opening still derives: had they shared the openings' workers,
  // they could only have run once one opening had finished.
  EXPECT_TRUE(c.appeler("enregistrer_coffre", R"({"entrees":{"a":"1"}})").succes);
  EXPECT_EQ(c.appeler("etat_coffre", "").valeur, "ouvert");
  // Zero here means the save and the state query were answered before any derivation finished.
  EXPECT_EQ(derivations_finies.load(), 0) << "a save and a state query waited for an opening";
  // Each of the four decryptions returns the original text.
  for (auto& d : derivations) EXPECT_TRUE(d.get());
}

}  // namespace
}  // namespace zelmo::tests
