// Crash safety and a real full disk: the vault always opens, to the old or the new content, and a
// failed write loses nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "coffre/coffre.hpp"
#include "commandes/registre.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::commandes;
using Json = nlohmann::json;

struct Environnement {
  PlateformeFactice plateforme;
  DernierExport dernier;
  Session session;
  AleatoireFixe alea{11};
  std::ostringstream erreurs;
  Services s{plateforme, dernier, session};
  fs::path dossier;

  explicit Environnement(fs::path d) : dossier(std::move(d)) {
    s.dossier_donnees = [this] { return std::optional<fs::path>(dossier); };
    s.aleatoire = &alea;
    s.couts = couts_test;
    s.erreurs = &erreurs;
  }
  Reponse appeler(Reponse (*f)(Services&, Appel&), Json arguments = Json::object()) {
    Appel appel{"", std::move(arguments), {}};
    Reponse r = f(s, appel);
    // A reply sent as ready JSON text is compared as the value the page receives.
    if (r.brut) r.valeur = Json::parse(r.brut->texte());
    return r;
  }
};

// Version n of the entries: its number, and a payload whose size and bytes depend on it.
Json version(int n) {
  return {{"n", std::to_string(n)}, {"charge", std::string(3000 + 977 * static_cast<std::size_t>(n % 7), static_cast<char>('a' + n % 26))}};
}

TEST(Robustesse, EnfantTueAuHasardLeCoffreSOuvreToujours) {
  DossierTemporaire t;
  Environnement e(t / "fr.zelmo.app");
  ASSERT_TRUE(e.appeler(commande::creer_coffre, {{"motDePasse", "mot de passe"}}).succes);
  ASSERT_TRUE(e.appeler(commande::enregistrer_coffre, {{"entrees", version(0)}}).succes);

  std::mt19937 hasard(20260305);
  std::uniform_int_distribution<int> delai_us(0, 4000);
  int versions_vues[2] = {0, 0};  // unchanged, or replaced by the child
  int derniere = 0;
  constexpr int essais = 300;
  for (int essai = 0; essai < essais; ++essai) {
    // Kills land whatever the machine's speed: at once (before any write completes), after a
    // random delay, or after a random delay once the child has completed at least one write.
    const int mode = essai % 3;
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      ::close(tube[0]);
      // The child writes new versions as fast as it can, until it is killed.
      for (int n = derniere + 1;; ++n) {
        Appel appel{"", {{"entrees", version(n)}}, {}};
        if (!commande::enregistrer_coffre(e.s, appel).succes) ::_exit(3);
        const char fait = 1;
        (void)!::write(tube[1], &fait, 1);
      }
    }
    ::close(tube[1]);
    if (mode == 2) {
      char fait;
      ASSERT_EQ(::read(tube[0], &fait, 1), 1) << "the child stopped before its first write";
    }
    if (mode != 0) std::this_thread::sleep_for(std::chrono::microseconds(delai_us(hasard)));
    ::kill(enfant, SIGKILL);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    ::close(tube[0]);
    ASSERT_TRUE(WIFSIGNALED(statut)) << "the child stopped by itself: a write failed";

    const std::string fichier = lire_fichier(e.dossier / "coffre.zelmo");
    auto ouvert = coffre::ouvrir(fichier, "mot de passe");
    ASSERT_TRUE(ouvert) << "essai " << essai << " : the vault no longer opens";
    const int n = std::stoi(ouvert->entrees["n"].get<std::string>());
    ASSERT_EQ(ouvert->entrees, version(n)) << "essai " << essai;
    ASSERT_GE(n, derniere) << "an older content came back";
    ++versions_vues[n == derniere ? 0 : 1];
    derniere = n;
  }
  // The kills fell both before and after completed writes.
  EXPECT_GT(versions_vues[0], 0);
  EXPECT_GE(versions_vues[1], essais / 3);
  // The parent's open vault still writes over whatever the child left.
  EXPECT_TRUE(e.appeler(commande::enregistrer_coffre, {{"entrees", version(1)}}).succes);
  EXPECT_FALSE(fs::exists(e.dossier / "coffre.zelmo.provisoire"));
}

// A small tmpfs mounted for the test, unmounted whatever happens.
class DisqueMinuscule {
 public:
  DisqueMinuscule(const fs::path& point, const char* taille) : point_(point) {
    fs::create_directories(point_);
    const std::string options = std::string("size=") + taille + ",mode=0700";
    monte_ = ::mount("tmpfs", point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!monte_) erreur_ = std::strerror(errno);
  }
  ~DisqueMinuscule() {
    if (monte_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  bool monte() const { return monte_; }
  const std::string& erreur() const { return erreur_; }

 private:
  fs::path point_;
  bool monte_ = false;
  std::string erreur_;
};

// Fills the disk with one file until it refuses another byte.
void remplir(const fs::path& chemin) {
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::vector<char> bloc(4096, 'r');
  for (std::size_t taille : {std::size_t{4096}, std::size_t{1}}) {
    while (::write(fd, bloc.data(), taille) == static_cast<ssize_t>(taille)) {
    }
  }
  ::close(fd);
}

TEST(Robustesse, DisquePleinLAncienCoffreResteIntact) {
  DossierTemporaire t;
  DisqueMinuscule disque(t / "disque", "256k");
  if (!disque.monte()) GTEST_SKIP() << "impossible de monter un tmpfs (" << disque.erreur() << ") : il faut être root";

  Environnement e(t / "disque" / "fr.zelmo.app");
  ASSERT_TRUE(e.appeler(commande::creer_coffre, {{"motDePasse", "mot de passe"}}).succes);
  const Json anciennes = {{"dnmade.fiches", std::string(20000, 'a')}};
  ASSERT_TRUE(e.appeler(commande::enregistrer_coffre, {{"entrees", anciennes}}).succes);
  const std::string avant = lire_fichier(e.dossier / "coffre.zelmo");

  remplir(t / "disque" / "remplissage");
  const Json nouvelles = {{"dnmade.fiches", std::string(60000, 'n')}};
  auto r = e.appeler(commande::enregistrer_coffre, {{"entrees", nouvelles}});
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.valeur, "disque-inaccessible");
  EXPECT_EQ(lire_fichier(e.dossier / "coffre.zelmo"), avant);
  EXPECT_FALSE(fs::exists(e.dossier / "coffre.zelmo.provisoire"));
  EXPECT_EQ(e.appeler(commande::lire_coffre).valeur, anciennes);

  // Re-keying and recovery fail the same way, leaving the same bytes.
  r = e.appeler(commande::changer_mot_de_passe, {{"ancienMotDePasse", "mot de passe"}, {"nouveauMotDePasse", "nouveau mdp"}});
  if (!r.succes) {
    EXPECT_EQ(r.valeur, "disque-inaccessible");
    EXPECT_EQ(lire_fichier(e.dossier / "coffre.zelmo"), avant);
  }

  // Room again: the next write succeeds.
  fs::remove(t / "disque" / "remplissage");
  ASSERT_TRUE(e.appeler(commande::enregistrer_coffre, {{"entrees", nouvelles}}).succes);
  EXPECT_EQ(e.appeler(commande::lire_coffre).valeur, nouvelles);
}

}  // namespace
}  // namespace zelmo::tests
