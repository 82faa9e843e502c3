// The data folder: location, atomic replacement, creation, daily backups, limited reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>

#include "coffre/format.hpp"
#include "depot/depot.hpp"
#include "import/lecture.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace std::chrono;
using depot::Octets;

// Builds a byte vector with one element per char of the view, so vault contents can be compared
// with plain strings.
Octets octets_de(std::string_view t) { return Octets(t.begin(), t.end()); }

// Each row gives the XDG data value, the home value and the expected folder, where nullopt means
// no folder can be derived. An absolute XDG value wins even when home is null. A null, empty or
// relative one falls back to home/.local/share. Without a usable home there is no result.
TEST(DossierDonnees, SuitLesReglesXdg) {
  struct Cas {
    const char* xdg;
    const char* home;
    std::optional<std::string> attendu;
  };
  const Cas cas[] = {
      {"/srv/donnees", "/home/a", "/srv/donnees/fr.zelmo.app"},
      {nullptr, "/home/a", "/home/a/.local/share/fr.zelmo.app"},
      {"", "/home/a", "/home/a/.local/share/fr.zelmo.app"},
      {"relatif/donnees", "/home/a", "/home/a/.local/share/fr.zelmo.app"},  // relative: ignored
      {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
      {"/srv/donnees", nullptr, "/srv/donnees/fr.zelmo.app"},
  };
  // The streamed message names both inputs, printing "(null)" for null pointers, so a failing row
  // can be identified.
  for (const auto& c : cas) {
    const auto d = depot::dossier_donnees(c.xdg, c.home);
    // The optional path is turned into an optional string so that a missing result compares
    // directly with nullopt.
    EXPECT_EQ(d ? std::optional<std::string>(d->string()) : std::nullopt, c.attendu)
        << (c.xdg ? c.xdg : "(null)") << " / " << (c.home ? c.home : "(null)");
  }
}

// Covers two absent states: a folder whose parents do not exist, and an existing folder that holds
// no vault file.
TEST(Depot, LireSansDossierNiFichierRepondAbsent) {
  DossierTemporaire t;
  for (const auto& dossier : {t / "inexistant" / "fr.zelmo.app", t.chemin()}) {
    auto r = depot::lire(dossier);
    // lire succeeds with an empty optional when there is nothing to read; absence is not an error.
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_value());
  }
}

TEST(Depot, EcrireCreeRemplaceEtRestePrive) {
  DossierTemporaire t;
  const auto dossier = t / "a" / "b" / "fr.zelmo.app";  // missing parents are created
  // The first write creates every missing folder and a vault of mode 0600.
  ASSERT_TRUE(depot::ecrire(dossier, octets_de("premier")));
  EXPECT_EQ(lire_fichier(dossier / "coffre.zelmo"), "premier");
  EXPECT_EQ(permissions(dossier / "coffre.zelmo"), 0600u);

  // A temporary file left by an older run, with looser permissions, does not leak them.
  ecrire_fichier(dossier / "coffre.zelmo.provisoire", "reste d'une ancienne écriture, plus long");
  ::chmod((dossier / "coffre.zelmo.provisoire").c_str(), 0644);
  // The stale provisional file is longer than the new content and has mode 0644. After the write,
  // the vault holds exactly "second" with mode 0600, and the provisional name is gone, so neither
  // its leftover bytes nor its mode carried over.
  ASSERT_TRUE(depot::ecrire(dossier, octets_de("second")));
  EXPECT_EQ(lire_fichier(dossier / "coffre.zelmo"), "second");
  EXPECT_EQ(permissions(dossier / "coffre.zelmo"), 0600u);
  EXPECT_FALSE(fs::exists(dossier / "coffre.zelmo.provisoire"));

  // lire returns a result holding an optional byte vector, so two dereferences reach the bytes.
  auto lu = depot::lire(dossier);
  ASSERT_TRUE(lu && lu->has_value());
  EXPECT_EQ(**lu, octets_de("second"));

  ASSERT_TRUE(depot::ecrire(dossier, {}));  // an empty file is still a full replacement
  EXPECT_EQ(fs::file_size(dossier / "coffre.zelmo"), 0u);
}

// creer writes only where no vault exists.
TEST(Depot, CreerRefuseDeRemplacer) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::creer(t.chemin(), octets_de("ancien")));
  EXPECT_EQ(permissions(t / "coffre.zelmo"), 0600u);
  // The refusal is flagged deja_present with a fixed French text. The old content stays, and no
  // provisional file is left.
  auto r = depot::creer(t.chemin(), octets_de("nouveau"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.erreur().deja_present());
  EXPECT_EQ(r.erreur().texte, "un coffre existe déjà");
  EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), "ancien");
  EXPECT_FALSE(fs::exists(t / "coffre.zelmo.provisoire"));
}

// Writers that fail in the ways a disk does; the old vault must stay byte for byte.
TEST(Depot, EcritureEchoueeLaisseLAncienCoffreIntact) {
  // The new content is 10000 bytes, so the 1000-byte cap below forces at least ten write calls and
  // lets a failure land mid-write.
  const std::string ancien = "ancien coffre, qui doit survivre";
  const std::string nouveau(10000, 'n');
  struct Cas {
    const char* nom;
    long echec_apres;   // bytes accepted before the writer fails (-1: never)
    int erreur;         // errno of the failure, 0: the writer reports zero bytes
    // When set, the file sync fails with EIO after every byte has been accepted.
    bool sync_echoue;
  };
  // Trace of "disque plein au milieu": five calls of 1000 bytes reach 5000, then the next call
  // returns -1 with ENOSPC. Trace of "zéro octet écrit": four calls of 1000, a fifth capped at 96
  // reaching 4096, then 0.
  const Cas cas[] = {
      {"disque plein d'emblée", 0, ENOSPC, false},
      {"disque plein après un octet", 1, ENOSPC, false},
      {"disque plein au milieu", 5000, ENOSPC, false},
      {"disque plein au dernier octet", 9999, ENOSPC, false},
      {"zéro octet écrit", 4096, 0, false},
      {"erreur d'entrée-sortie", 3000, EIO, false},
      {"synchronisation refusée", -1, 0, true},
  };
  for (const auto& c : cas) {
    DossierTemporaire t;
    ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de(ancien)));
    // ecrits accumulates accepted bytes across every call of one ecrire, shared with the lambda by
    // reference.
    long ecrits = 0;
    // This Systeme gets two callables, a byte writer and a file sync. The test at 171 adds a
    // third.
    depot::Systeme defaillant{
        [&](int fd, const void* p, std::size_t n) -> ssize_t {
          // Once the failure point is reached, every further call fails the same way, so retries
          // cannot get past it.
          if (c.echec_apres >= 0 && ecrits >= c.echec_apres) {
            if (c.erreur == 0) return 0;
            errno = c.erreur;
            return -1;
          }
          // Partial writes: never more than 1000 bytes, nor beyond the failure point.
          std::size_t permis = std::min<std::size_t>(n, 1000);
          // Capping at the remaining bytes makes the fault hit exactly. At 9999, the tenth call is
          // allowed 999 bytes instead of 1000.
          if (c.echec_apres >= 0) permis = std::min<std::size_t>(permis, static_cast<std::size_t>(c.echec_apres - ecrits));
          const ssize_t r = ::write(fd, p, permis);
          if (r > 0) ecrits += r;
          return r;
        },
        [&](int fd) {
          if (c.sync_echoue) {
            errno = EIO;
            return -1;
          }
          return ::fsync(fd);
        }};
    auto r = depot::ecrire(t.chemin(), octets_de(nouveau), defaillant);
    // Every row must fail, including a writer that returns 0 without an errno.
    ASSERT_FALSE(r) << c.nom;
    EXPECT_FALSE(r.erreur().deja_present()) << c.nom;
    // The old vault survives byte for byte, and no provisional file remains after the failure.
    EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), ancien) << c.nom;
    EXPECT_FALSE(fs::exists(t / "coffre.zelmo.provisoire")) << c.nom;
    // Once the disk behaves again, the next write succeeds.
    ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de(nouveau))) << c.nom;
    EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), nouveau) << c.nom;
  }
}

// Even-numbered calls fail with EINTR and odd ones write at most 7 bytes. The content therefore
// arrives through many interrupted and partial calls, and the exact result shows ecrire retries
// EINTR and resumes after partial writes.
TEST(Depot, EcritureInterrompueParUnSignalEstReprise) {
  DossierTemporaire t;
  int interruptions = 0;
  depot::Systeme interrompu{[&](int fd, const void* p, std::size_t n) -> ssize_t {
                              if (interruptions++ % 2 == 0) {
                                errno = EINTR;
                                return -1;
                              }
                              return ::write(fd, p, std::min<std::size_t>(n, 7));
                            },
                            [](int fd) { return ::fsync(fd); }};
  const std::string contenu = "contenu écrit sept octets à la fois, entre deux interruptions";
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de(contenu), interrompu));
  EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), contenu);
}

// Once the rename is done the vault has been replaced: a folder that cannot be synced afterwards is
// reported, and the write answers success (the caller then keeps its state in step with the file).
TEST(Depot, SynchronisationDuDossierRefuseeApresLeRenommageEstUnSucces) {
  // true runs creer on an empty folder and false runs ecrire over an existing vault. Both must
  // treat a failed folder sync as success.
  for (const bool creation : {true, false}) {
    DossierTemporaire t;
    if (!creation) {
      ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("ancien")));
    }
    int dossiers_synchronises = 0;
    // The third callable syncs the folder. It counts its calls and always fails with EIO.
    depot::Systeme systeme{[](int fd, const void* p, std::size_t n) { return ::write(fd, p, n); },
                           [](int fd) { return ::fsync(fd); },
                           [&](int) {
                             ++dossiers_synchronises;
                             errno = EIO;
                             return -1;
                           }};
    // The error stream is passed by pointer and collects the report of the failed folder sync.
    std::ostringstream erreurs;
    auto r = creation ? depot::creer(t.chemin(), octets_de("nouveau"), systeme, &erreurs)
                      : depot::ecrire(t.chemin(), octets_de("nouveau"), systeme, &erreurs);
    ASSERT_TRUE(r) << (creation ? "creer" : "ecrire") << " : " << r.erreur().texte;
    // Exactly one folder sync is attempted, after the rename that already replaced the vault.
    EXPECT_EQ(dossiers_synchronises, 1);
    EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), "nouveau");
    EXPECT_FALSE(fs::exists(t / "coffre.zelmo.provisoire"));
    // The report starts with a fixed French prefix and ends with a newline.
    EXPECT_TRUE(erreurs.str().starts_with("synchronisation du dossier de données impossible")) << erreurs.str();
    EXPECT_TRUE(erreurs.str().ends_with("\n"));
  }
}

// The data folder and its missing parents, and the backup folder, are private whatever the mask.
TEST(Depot, DossiersCreesPrivesQuelQueSoitLeMasque) {
  DossierTemporaire t;
  // umask returns the previous mask, which is restored before any ASSERT can leave the test early.
  // A mask of 0 removes nothing and 0777 removes even the owner's bits, so identical 0700/0600
  // results show the modes do not depend on the mask.
  const mode_t ancien = ::umask(0);
  const auto dossier = t / "parent" / "fr.zelmo.app";
  auto r = depot::ecrire(dossier, octets_de("coffre"));
  // sauvegarder_du_jour takes the data folder, the day and the number of backups to keep.
  auto s = depot::sauvegarder_du_jour(dossier, year{2026} / 3 / 5, 10);
  ::umask(0777);  // the mask may also take the owner's bits
  const auto autre = t / "autre" / "fr.zelmo.app";
  auto r2 = depot::ecrire(autre, octets_de("coffre"));
  auto s2 = depot::sauvegarder_du_jour(autre, year{2026} / 3 / 5, 10);
  ::umask(ancien);
  // Checked only after the mask is restored, so a failing ASSERT cannot leave the process with
  // mask 0777.
  ASSERT_TRUE(r && s && r2 && s2);
  for (const auto& d : {dossier, autre}) {
    // The parent folder ("parent" or "autre") did not exist and was created as a missing parent.
    EXPECT_EQ(permissions(d.parent_path()), 0700u) << d;
    EXPECT_EQ(permissions(d), 0700u) << d;
    EXPECT_EQ(permissions(d / "sauvegardes"), 0700u) << d;
    EXPECT_EQ(permissions(d / "coffre.zelmo"), 0600u) << d;
    EXPECT_EQ(permissions(d / "sauvegardes" / "coffre-2026-03-05.zelmo"), 0600u) << d;
  }
  // A folder that exists keeps its own permissions.
  EXPECT_EQ(permissions(t.chemin()), 0700u);
}

// What stands at the vault's name is examined without following a link, the same way everywhere.
TEST(Depot, EntreeDuCoffreExamineeSansSuivreDeLien) {
  DossierTemporaire t;
  using depot::EntreeCoffre;
  // A nonexistent folder and an empty one both report Absente.
  EXPECT_EQ(*depot::examiner_coffre(t / "absent"), EntreeCoffre::Absente);
  EXPECT_EQ(*depot::examiner_coffre(t.chemin()), EntreeCoffre::Absente);
  // vrai.zelmo is a link target whose content must survive every case.
  ecrire_fichier(t / "vrai.zelmo", "un coffre");
  struct Cas {
    const char* nom;
    std::function<void()> preparer;
    EntreeCoffre attendu;
  };
  const Cas cas[] = {
      {"fichier", [&] { ecrire_fichier(t / "coffre.zelmo", "un coffre"); }, EntreeCoffre::Fichier},
      {"lien pendant", [&] { fs::create_symlink(t / "disparu.zelmo", t / "coffre.zelmo"); }, EntreeCoffre::Autre},
      {"lien vers un fichier", [&] { fs::create_symlink(t / "vrai.zelmo", t / "coffre.zelmo"); }, EntreeCoffre::Autre},
      {"dossier", [&] { fs::create_directory(t / "coffre.zelmo"); }, EntreeCoffre::Autre},
      {"tube nommé", [&] { ::mkfifo((t / "coffre.zelmo").c_str(), 0600); }, EntreeCoffre::Autre},
  };
  // remove_all clears whatever the previous case left at the vault name, a directory included.
  for (const auto& c : cas) {
    fs::remove_all(t / "coffre.zelmo");
    c.preparer();
    EXPECT_EQ(*depot::examiner_coffre(t.chemin()), c.attendu) << c.nom;
    // lire and creer are both tried on each entry, and creer must fail in every case.
    auto lu = depot::lire(t.chemin());
    auto cree = depot::creer(t.chemin(), octets_de("nouveau"));
    ASSERT_FALSE(cree) << c.nom;
    // Only a regular file counts as an existing vault. Links, even to a real file, directories and
    // FIFOs are reported as entree_inattendue and never as deja_present.
    if (c.attendu == EntreeCoffre::Fichier) {
      ASSERT_TRUE(lu && lu->has_value()) << c.nom;
      EXPECT_TRUE(cree.erreur().deja_present()) << c.nom;
    } else {
      // Never read through, never taken for a vault already there: said for what it is.
      ASSERT_FALSE(lu) << c.nom;
      EXPECT_TRUE(lu.erreur().entree_inattendue) << c.nom;
      EXPECT_TRUE(cree.erreur().entree_inattendue) << c.nom;
      EXPECT_FALSE(cree.erreur().deja_present()) << c.nom;
    }
    // The link target was neither read through nor overwritten.
    EXPECT_EQ(lire_fichier(t / "vrai.zelmo"), "un coffre") << c.nom;
  }
}

// A leftover at the temporary name is removed without being followed; one that cannot be is said.
TEST(Depot, RestesAuNomProvisoire) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("ancien")));
  ecrire_fichier(t / "cible.txt", "à ne pas toucher");
  const auto provisoire = t / "coffre.zelmo.provisoire";
  struct Cas {
    const char* nom;
    std::function<void()> preparer;
  };
  // Each case puts a link, an empty directory, a FIFO or a hard link at the provisional name.
  // ecrire must remove it without following it, and still succeed.
  const Cas cas[] = {
      {"lien vers un fichier", [&] { fs::create_symlink(t / "cible.txt", provisoire); }},
      {"lien pendant", [&] { fs::create_symlink(t / "ailleurs" / "x", provisoire); }},
      {"lien vers un dossier", [&] { fs::create_symlink(t.chemin(), provisoire); }},
      {"dossier vide", [&] { fs::create_directory(provisoire); }},
      {"tube nommé", [&] { ::mkfifo(provisoire.c_str(), 0600); }},
      {"fichier lié ailleurs", [&] { fs::create_hard_link(t / "cible.txt", provisoire); }},
  };
  // Cases run back to back with no cleanup. Each ecrire removes the previous leftover, which frees
  // the name for the next preparer.
  for (const auto& c : cas) {
    c.preparer();
    auto r = depot::ecrire(t.chemin(), octets_de(std::string("écrit malgré : ") + c.nom));
    ASSERT_TRUE(r) << c.nom << " : " << r.erreur().texte;
    EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), std::string("écrit malgré : ") + c.nom);
    // symlink_status makes a dangling link count as existing, so only real removal passes.
    EXPECT_FALSE(fs::exists(fs::symlink_status(provisoire))) << c.nom;
    // For the hard link, removing the provisional name unlinks only that name. The shared file
    // keeps its text and is not written into.
    EXPECT_EQ(lire_fichier(t / "cible.txt"), "à ne pas toucher") << c.nom;
  }
  // A folder holding something is someone's: left as it is, and the write says what blocks it.
  fs::create_directory(provisoire);
  ecrire_fichier(provisoire / "document.txt", "quelque chose");
  // A directory that holds a file is left alone. The write fails as entree_inattendue with a text
  // naming the provisional path, and the vault keeps the previous case's content.
  auto r = depot::ecrire(t.chemin(), octets_de("bloqué"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.erreur().entree_inattendue) << r.erreur().texte;
  EXPECT_NE(r.erreur().texte.find("coffre.zelmo.provisoire"), std::string::npos) << r.erreur().texte;
  EXPECT_EQ(lire_fichier(provisoire / "document.txt"), "quelque chose");
  EXPECT_EQ(lire_fichier(t / "coffre.zelmo"), "écrit malgré : fichier lié ailleurs");
}

// --- One running copy per data folder

TEST(Verrou, UnSeulDetenteurParDossier) {
  DossierTemporaire t;
  const auto dossier = t / "donnees" / "fr.zelmo.app";
  {
    // verrouiller creates the folder with mode 0700 and the lock file with mode 0600. The lock is
    // held until premier goes out of scope at the end of this block.
    auto premier = depot::verrouiller(dossier);
    ASSERT_TRUE(premier) << premier.erreur().texte;
    EXPECT_EQ(permissions(dossier), 0700u);
    EXPECT_EQ(permissions(dossier / "zelmo.verrou"), 0600u);
    // A second holder (another open file, as another process would have) is refused.
    auto second = depot::verrouiller(dossier);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.erreur().deja_verrouille()) << second.erreur().texte;
    // Another process too.
    const pid_t enfant = ::fork();
    if (enfant == 0) {
      auto r = depot::verrouiller(dossier);
      ::_exit(!r && r.erreur().deja_verrouille() ? 0 : 1);
    }
    int statut = 0;
    // waitpid collects the child's status so that its exit code can be checked.
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    // Another data folder is another lock.
    EXPECT_TRUE(depot::verrouiller(t / "autre" / "fr.zelmo.app"));
  }
  // Released with its holder.
  EXPECT_TRUE(depot::verrouiller(dossier));
}

TEST(Verrou, JamaisAuTraversDUnLien) {
  DossierTemporaire t;
  ecrire_fichier(t / "cible.txt", "à ne pas toucher");
  fs::create_directories(t / "fr.zelmo.app");
  fs::create_symlink(t / "cible.txt", t / "fr.zelmo.app" / "zelmo.verrou");
  // The pre-placed link at the lock name points to cible.txt. Locking still succeeds, leaving a
  // regular file at that name while the target keeps its text.
  auto v = depot::verrouiller(t / "fr.zelmo.app");
  ASSERT_TRUE(v) << v.erreur().texte;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t / "fr.zelmo.app" / "zelmo.verrou")));
  EXPECT_EQ(lire_fichier(t / "cible.txt"), "à ne pas toucher");
  // v is still alive here, so a second lock on the same folder is refused.
  EXPECT_FALSE(depot::verrouiller(t / "fr.zelmo.app"));
}

// --- Daily backups

year_month_day jour(int a, unsigned m, unsigned j) { return year{a} / month{m} / day{j}; }

// Lists the file names in sauvegardes, sorted so that comparisons ignore directory order.
std::vector<std::string> noms_sauvegardes(const fs::path& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(dossier / "sauvegardes")) noms.push_back(e.path().filename().string());
  std::sort(noms.begin(), noms.end());
  return noms;
}

// Years are zero-padded to four digits, and longer years are kept whole; month and day take two
// digits. est_nom_sauvegarde accepts any middle, even empty or non-date, between a case-sensitive
// "coffre-" and ".zelmo", and rejects the raw-byte name.
TEST(Sauvegardes, NomsAChampsFixes) {
  EXPECT_EQ(depot::nom_sauvegarde(jour(2026, 3, 5)), "coffre-2026-03-05.zelmo");
  EXPECT_EQ(depot::nom_sauvegarde(jour(999, 12, 31)), "coffre-0999-12-31.zelmo");
  EXPECT_EQ(depot::nom_sauvegarde(jour(12026, 1, 1)), "coffre-12026-01-01.zelmo");
  for (const char* nom : {"coffre-2026-03-05.zelmo", "coffre-.zelmo", "coffre-x.zelmo"})
    EXPECT_TRUE(depot::est_nom_sauvegarde(nom)) << nom;
  for (const char* nom : {"notes.txt", "coffre-2026-03-05.bak", "coffre.zelmo", "Coffre-2026-03-05.zelmo",
                          "coffre-\xff.zelmo"})
    EXPECT_FALSE(depot::est_nom_sauvegarde(nom)) << nom;
}

// With no vault, the call succeeds with false and does not create sauvegardes.
TEST(Sauvegardes, SansCoffreRienNEstCree) {
  DossierTemporaire t;
  auto r = depot::sauvegarder_du_jour(t.chemin(), jour(2026, 3, 5), 10);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_FALSE(fs::exists(t / "sauvegardes"));
}

// true means a copy was made. A second call the same day returns false and keeps the morning copy.
TEST(Sauvegardes, UneParJourSansEcraser) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("matin")));
  auto r = depot::sauvegarder_du_jour(t.chemin(), jour(2026, 3, 5), 10);
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
  const auto copie = t / "sauvegardes" / "coffre-2026-03-05.zelmo";
  EXPECT_EQ(lire_fichier(copie), "matin");
  EXPECT_EQ(permissions(copie), 0600u);

  // Second opening the same day, after the vault changed: the morning copy stays.
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("soir")));
  r = depot::sauvegarder_du_jour(t.chemin(), jour(2026, 3, 5), 10);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(lire_fichier(copie), "matin");
}

// Twelve February backups exist when 1 March is added with 10 kept: 13 minus the 3 oldest (1 to 3
// February) leaves 10. The three foreign names, including the uppercase COFFRE one, fail
// est_nom_sauvegarde and are untouched.
TEST(Sauvegardes, DouzePresentesDixGardeesSansToucherAuxAutres) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("coffre")));
  fs::create_directories(t / "sauvegardes");
  for (unsigned j = 1; j <= 12; ++j) ecrire_fichier(t / "sauvegardes" / depot::nom_sauvegarde(jour(2026, 2, j)), "x");
  const char* etrangers[] = {"notes.txt", "coffre-2026-03-05.bak", "COFFRE-2000-01-01.zelmo"};
  for (const char* nom : etrangers) ecrire_fichier(t / "sauvegardes" / nom, "à garder");

  auto r = depot::sauvegarder_du_jour(t.chemin(), jour(2026, 3, 1), 10);
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
  std::vector<std::string> attendus = {"COFFRE-2000-01-01.zelmo", "coffre-2026-03-05.bak", "notes.txt"};
  for (unsigned j = 4; j <= 12; ++j) attendus.push_back(depot::nom_sauvegarde(jour(2026, 2, j)));
  attendus.push_back("coffre-2026-03-01.zelmo");
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(noms_sauvegardes(t.chemin()), attendus);
}

// A link at "sauvegardes" is not followed: neither the day's copy nor the removal of old ones
// reaches the folder it points to.
TEST(Sauvegardes, DossierLieNonSuivi) {
  DossierTemporaire t;
  const auto dossier = t / "fr.zelmo.app";
  ASSERT_TRUE(depot::ecrire(dossier, octets_de("coffre")));
  fs::create_directories(t / "ailleurs");
  std::vector<std::string> anciennes;
  for (unsigned j = 1; j <= 12; ++j) {
    anciennes.push_back(depot::nom_sauvegarde(jour(2025, 1, j)));
    ecrire_fichier(t / "ailleurs" / anciennes.back(), "ancienne copie");
  }
  // sauvegardes is a directory link to twelve old-named copies. If it were followed, pruning to 10
  // would delete two of them.
  fs::create_directory_symlink(t / "ailleurs", dossier / "sauvegardes");
  auto r = depot::sauvegarder_du_jour(dossier, jour(2026, 3, 5), 10);
  // The link is reported as entree_inattendue instead of being used.
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.erreur().entree_inattendue) << r.erreur().texte;
  std::vector<std::string> restantes;
  for (const auto& e : fs::directory_iterator(t / "ailleurs")) restantes.push_back(e.path().filename().string());
  std::sort(restantes.begin(), restantes.end());
  EXPECT_EQ(restantes, anciennes) << "all twelve still there, no copy added";
  // Through the opening's entry: reported on the error stream, never a failure.
  std::ostringstream erreurs;
  // sauvegarder_apres_ouverture takes a time point and a stream and reports its failure there
  // instead of returning it.
  depot::sauvegarder_apres_ouverture(dossier, sys_days{jour(2026, 3, 5)}, erreurs);
  EXPECT_TRUE(erreurs.str().starts_with("sauvegarde quotidienne impossible : ")) << erreurs.str();
  // Still exactly twelve entries: nothing was added or pruned through the link.
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "ailleurs"), fs::directory_iterator()), 12);
}

TEST(Sauvegardes, DateUtcSansDecalageHoraire) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("coffre")));
  // 00:30 in Paris on 5 March (UTC+1) is still 4 March in UTC.
  const auto instant = sys_days{jour(2026, 3, 4)} + hours{23} + minutes{30};
  std::ostringstream erreurs;
  depot::sauvegarder_apres_ouverture(t.chemin(), instant, erreurs);
  // A successful backup writes nothing to the stream.
  EXPECT_EQ(erreurs.str(), "");
  EXPECT_EQ(noms_sauvegardes(t.chemin()), std::vector<std::string>{"coffre-2026-03-04.zelmo"});
}

TEST(Sauvegardes, EchecSignaleSurLeFluxDErreurSansFaireEchouer) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de("coffre")));
  // A regular file at sauvegardes stands where the folder must be created, so the backup fails.
  ecrire_fichier(t / "sauvegardes", "un fichier là où le dossier devrait être");
  std::ostringstream erreurs;
  depot::sauvegarder_apres_ouverture(t.chemin(), system_clock::now(), erreurs);
  EXPECT_TRUE(erreurs.str().starts_with("sauvegarde quotidienne impossible : ")) << erreurs.str();
  EXPECT_TRUE(erreurs.str().ends_with("\n"));
}

TEST(Sauvegardes, CopieIncompleteRetireePourQueLaSuivanteSoitBonne) {
  DossierTemporaire t;
  ASSERT_TRUE(depot::ecrire(t.chemin(), octets_de(std::string(5000, 'c'))));
  // The writer accepts 100 bytes whenever asked for more and fails with ENOSPC otherwise. For a
  // 5000-byte vault, 4900 bytes are written before the last 100 fail.
  depot::Systeme plein{[](int fd, const void* p, std::size_t n) -> ssize_t {
                         if (n > 100) return ::write(fd, p, 100);
                         errno = ENOSPC;
                         return -1;
                       },
                       [](int fd) { return ::fsync(fd); }};
  auto r = depot::sauvegarder_du_jour(t.chemin(), jour(2026, 3, 5), 10, plein);
  ASSERT_FALSE(r);
  // The truncated copy is removed. Left in place, the day's name would exist and, as shown at 377,
  // the next call would make no new copy.
  EXPECT_FALSE(fs::exists(t / "sauvegardes" / "coffre-2026-03-05.zelmo"));
  r = depot::sauvegarder_du_jour(t.chemin(), jour(2026, 3, 5), 10);
  ASSERT_TRUE(r);
  // With a normal writer the retry produces the full 5000-byte copy.
  EXPECT_EQ(fs::file_size(t / "sauvegardes" / "coffre-2026-03-05.zelmo"), 5000u);
}

// --- Limited reading of a chosen file

fs::path fichier_de_taille(const DossierTemporaire& t, const char* nom, std::size_t taille) {
  const auto chemin = t / nom;
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The descriptor from open is used without a check; ftruncate sets the exact size.
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(taille)), 0);  // sparse: zero bytes are valid UTF-8
  ::close(fd);
  return chemin;
}

TEST(LectureLimitee, LimiteALOctetPres) {
  DossierTemporaire t;
  using importation::lire_texte_limite;
  using importation::TypeErreurLecture;
  // For limits of 0, 1000 and the exchange maximum, a file of exactly the limit is read whole, and
  // one byte more is refused as TropVolumineux.
  for (std::size_t limite : {std::size_t{0}, std::size_t{1000}, coffre::taille_max_fichier_echange}) {
    auto juste = lire_texte_limite(fichier_de_taille(t, "juste", limite), limite);
    ASSERT_TRUE(juste) << limite;
    EXPECT_EQ(juste->size(), limite);
    auto trop = lire_texte_limite(fichier_de_taille(t, "trop", limite + 1), limite);
    ASSERT_FALSE(trop) << limite;
    EXPECT_EQ(trop.erreur().type, TypeErreurLecture::TropVolumineux);
  }
  // Pins the two maxima at 20 × 1048576 and 200 × 1048576 bytes.
  EXPECT_EQ(coffre::taille_max_fichier_echange, 20971520u);
  EXPECT_EQ(coffre::taille_max_fichier, 209715200u);
}

TEST(LectureLimitee, TexteUtf8SeulementEtErreursDuSysteme) {
  DossierTemporaire t;
  using importation::TypeErreurLecture;
  struct Cas {
    const char* nom;
    std::string contenu;
    std::optional<TypeErreurLecture> erreur;
  };
  // Accented text and a byte-order mark are accepted, and the mark is kept in the returned text.
  // Binary data, Latin-1 and each malformed UTF-8 form named by its row give PasDuTexte.
  const Cas cas[] = {
      {"texte accentué", "Évaluation été", std::nullopt},
      {"marque d'ordre gardée", "\xEF\xBB\xBF{}", std::nullopt},
      {"octets d'une image PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TypeErreurLecture::PasDuTexte},
      {"latin-1", "\xe9t\xe9", TypeErreurLecture::PasDuTexte},
      {"forme trop longue", "\xC0\x80", TypeErreurLecture::PasDuTexte},
      {"demi-codet de substitution", "\xED\xA0\x80", TypeErreurLecture::PasDuTexte},
      {"séquence tronquée à la fin", "abc\xE2\x82", TypeErreurLecture::PasDuTexte},
      {"au-delà de U+10FFFF", "\xF4\x90\x80\x80", TypeErreurLecture::PasDuTexte},
  };
  for (const auto& c : cas) {
    ecrire_fichier(t / "f", c.contenu);
    auto r = importation::lire_texte_limite(t / "f", 1000);
    if (!c.erreur) {
      ASSERT_TRUE(r) << c.nom;
      EXPECT_EQ(*r, c.contenu) << c.nom;
    } else {
      ASSERT_FALSE(r) << c.nom;
      EXPECT_EQ(r.erreur().type, *c.erreur) << c.nom;
    }
  }
  // A missing path and a directory both fail as Systeme errors.
  for (const auto& chemin : {t / "absent", t.chemin()}) {
    auto r = importation::lire_texte_limite(chemin, 1000);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.erreur().type, TypeErreurLecture::Systeme) << chemin;
  }
  // A named pipe would block a plain reader: refused without reading.
  ASSERT_EQ(::mkfifo((t / "tube").c_str(), 0600), 0);
  // The FIFO is refused as a Systeme error instead of blocking the read.
  auto tube = importation::lire_texte_limite(t / "tube", 1000);
  ASSERT_FALSE(tube);
  EXPECT_EQ(tube.erreur().type, TypeErreurLecture::Systeme);
}

}  // namespace
}  // namespace zelmo::tests
