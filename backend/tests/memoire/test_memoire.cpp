// Secrets in freed memory: this test program replaces the C library's free (and realloc, which
// frees) with versions that, while a check is on, look through every block given back for a few
// known secrets (passwords, the recovery code, decrypted entries and texts). A block that still
// holds one is counted, with the call stack of the first. The commands then run through the real
// channel (the general argument reader and the one without a DOM), as the page calls them.
//
// A program of its own: looking through every freed block slows everything, and replacing free
// is for the whole process.
#include <execinfo.h>
#include <malloc.h>
#include <sodium.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>

#include "coffre/coffre.hpp"
#include "coffre/lecteur_json.hpp"
#include "commandes/registre.hpp"
#include "../outils.hpp"

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
}

namespace {

constexpr int max_motifs = 24;
struct Motif {
  char octets[96];
  std::size_t longueur;
};
Motif motifs[max_motifs];
std::atomic<int> nombre_motifs{0};
std::atomic<bool> controle_actif{false};
std::atomic<int> trouvailles{0};
std::atomic<bool> pile_prise{false};
void* pile[48];
int profondeur_pile = 0;
int motif_trouve = -1;
thread_local bool dans_le_controle = false;

void controler(void* p) {
  if (!p || !controle_actif.load(std::memory_order_relaxed) || dans_le_controle) return;
  dans_le_controle = true;
  const std::size_t n = malloc_usable_size(p);
  const int motifs_connus = nombre_motifs.load(std::memory_order_acquire);
  for (int i = 0; i < motifs_connus; ++i) {
    if (::memmem(p, n, motifs[i].octets, motifs[i].longueur)) {
      trouvailles.fetch_add(1);
      if (!pile_prise.exchange(true)) {
        motif_trouve = i;
        profondeur_pile = ::backtrace(pile, 48);
      }
      break;
    }
  }
  dans_le_controle = false;
}

}  // namespace

extern "C" void free(void* p) {
  controler(p);
  __libc_free(p);
}

extern "C" void* realloc(void* p, std::size_t n) {
  if (!p) return __libc_malloc(n);
  if (n == 0) {
    free(p);
    return nullptr;
  }
  const std::size_t ancien = malloc_usable_size(p);
  if (n <= ancien) return p;
  void* q = __libc_malloc(n);
  if (!q) return nullptr;
  std::memcpy(q, p, ancien);
  free(p);
  return q;
}

namespace zelmo::tests {
namespace {

using namespace zelmo::commandes;
using coffre::TexteClair;

void ajouter_motif(std::string_view secret) {
  const int i = nombre_motifs.load();
  ASSERT_LT(i, max_motifs);
  ASSERT_LE(secret.size(), sizeof motifs[i].octets);
  std::memcpy(motifs[i].octets, secret.data(), secret.size());
  motifs[i].longueur = secret.size();
  nombre_motifs.store(i + 1, std::memory_order_release);
}

// A text built at its final size: no growth leaves a copy of a secret behind in the test itself.
TexteClair assembler(std::initializer_list<std::string_view> morceaux) {
  std::size_t n = 0;
  for (auto m : morceaux) n += m.size();
  TexteClair t;
  t.texte().reserve(n);
  for (auto m : morceaux) t.texte().append(m);
  return t;
}

struct Reponse {
  bool succes = false;
  TexteClair json;
};

// One request through the dispatcher, as the shell sends it; the reply is kept in a wiping holder
// (the shell wipes replies once the web view has taken them).
Reponse appeler(Repartiteur& r, const std::string& nom, std::shared_ptr<TexteClair> corps) {
  std::promise<void> fini;
  Reponse reponse;
  r.repartir(
      nom,
      [corps] {
        const std::string& t = corps->texte();
        return Corps{std::vector<unsigned char>(t.begin(), t.end()), false, std::nullopt};
      },
      Repondeur([&](bool succes, std::string json) {
        reponse.succes = succes;
        reponse.json = TexteClair(std::move(json));
        fini.set_value();
      }));
  fini.get_future().wait();
  return reponse;
}

std::shared_ptr<TexteClair> corps(std::initializer_list<std::string_view> morceaux) {
  return std::make_shared<TexteClair>(assembler(morceaux));
}

bool contient(const TexteClair& t, std::string_view motif) { return t.texte().find(motif) != std::string::npos; }

constexpr std::string_view mot_de_passe = "Mdp-SECRET-4217-quartz";
constexpr std::string_view nouveau_mot_de_passe = "Nouveau-SECRET-8841-ambre";
constexpr std::string_view mot_de_passe_secours = "Secours-SECRET-6652-jade";
constexpr std::string_view entree = "ENTREE-SECRETE-5531-velours";
constexpr std::string_view entree_echappee = "ENTREE-ECHAPPEE-9027-\\u00e9corce";
constexpr std::string_view entree_echappee_lue = "ENTREE-ECHAPPEE-9027-\xc3\xa9" "corce";
constexpr std::string_view texte_protege = "TEXTE-PROTEGE-SECRET-7702-cuivre";
constexpr std::string_view mot_de_passe_partage = "Partage-SECRET-3390-lin";

TEST(Memoire, AucunSecretNeResteDansLaMemoireLiberee) {
  ASSERT_GE(sodium_init(), 0);
  void* amorce[4];
  ::backtrace(amorce, 4);  // the first call loads what it needs, outside the check

  DossierTemporaire t;
  PlateformeFactice plateforme;
  plateforme.reponse_enregistrement = t / "protege.zelmo";
  DernierExport dernier;
  auto session = std::make_unique<Session>();
  AleatoireFixe alea(21);
  std::ostringstream erreurs;
  Services s{plateforme, dernier, *session};
  s.dossier_donnees = [&] { return std::optional<fs::path>(t / "fr.zelmo.app"); };
  s.aleatoire = &alea;
  s.couts = couts_test;
  s.erreurs = &erreurs;

  // The recovery code the creation below will draw (the random source is a fixed sequence).
  std::string code;
  {
    AleatoireFixe meme(21);
    auto cree = coffre::creer(mot_de_passe, couts_test, meme);
    ASSERT_TRUE(cree);
    code = cree->code_secours;
  }
  std::string code_normalise = code;
  std::erase(code_normalise, '-');
  for (auto secret : {mot_de_passe, nouveau_mot_de_passe, mot_de_passe_secours, entree, entree_echappee_lue,
                      texte_protege, mot_de_passe_partage, std::string_view(code), std::string_view(code_normalise)})
    ajouter_motif(secret);

  {
    Repartiteur r(2, 2, 1);
    enregistrer_commandes(r, s);
    controle_actif = true;

    auto rep = appeler(r, "creer_coffre", corps({R"({"motDePasse":")", mot_de_passe, R"("})"}));
    ASSERT_TRUE(rep.succes);
    EXPECT_TRUE(contient(rep.json, code));
    // Saved through the reader without a DOM, then through the general reader (blanks, escapes).
    EXPECT_TRUE(appeler(r, "enregistrer_coffre", corps({R"({"entrees":{"dnmade.fiches":")", entree, R"("}})"})).succes);
    EXPECT_TRUE(appeler(r, "enregistrer_coffre",
                        corps({R"( { "entrees" : { "dnmade.fiches" : ")", entree, R"(", "zelmo.note" : ")",
                               entree_echappee, R"(" } , "autre" : [1, {"x": null}] } )"}))
                    .succes);
    rep = appeler(r, "lire_coffre", corps({}));
    ASSERT_TRUE(rep.succes);
    EXPECT_TRUE(contient(rep.json, entree) && contient(rep.json, entree_echappee_lue));

    // A new launch: opening, password change, recovery.
    session->~Session();
    new (session.get()) Session();
    rep = appeler(r, "ouvrir_coffre", corps({R"({"motDePasse":")", mot_de_passe, R"("})"}));
    ASSERT_TRUE(rep.succes);
    EXPECT_TRUE(contient(rep.json, entree));
    EXPECT_TRUE(appeler(r, "changer_mot_de_passe",
                        corps({R"({"ancienMotDePasse":")", mot_de_passe, R"(","nouveauMotDePasse":")",
                               nouveau_mot_de_passe, R"("})"}))
                    .succes);
    session->~Session();
    new (session.get()) Session();
    rep = appeler(r, "ouvrir_coffre_par_secours",
                  corps({R"({"codeSecours":")", code, R"(","nouveauMotDePasse":")", mot_de_passe_secours, R"("})"}));
    ASSERT_TRUE(rep.succes);
    EXPECT_TRUE(contient(rep.json, entree));
    rep = appeler(r, "ouvrir_coffre", corps({R"({"motDePasse":")", nouveau_mot_de_passe, R"("})"}));
    EXPECT_EQ(rep.json.texte(), "\"acces-refuse\"");

    // A protected exchange file, written then opened.
    EXPECT_TRUE(appeler(r, "enregistrer_fichier_protege",
                        corps({R"({"nomPropose":"echange.zelmo","texte":")", texte_protege, R"(","motDePasse":")",
                               mot_de_passe_partage, R"("})"}))
                    .succes);
    const std::string fichier = lire_fichier(t / "protege.zelmo");
    const std::string fichier_json = nlohmann::json(fichier).dump();
    rep = appeler(r, "dechiffrer_fichier_echange",
                  corps({R"({"fichier":)", fichier_json, R"(,"motDePasse":")", mot_de_passe_partage, R"("})"}));
    ASSERT_TRUE(rep.succes);
    EXPECT_TRUE(contient(rep.json, texte_protege));
    rep = Reponse{};

    r.arreter();
    controle_actif = false;
  }
  if (trouvailles.load() > 0) {
    ADD_FAILURE() << trouvailles.load() << " freed blocks held a secret; the first held « "
                  << std::string_view(motifs[motif_trouve].octets, motifs[motif_trouve].longueur) << " », freed at:";
    char** lignes = ::backtrace_symbols(pile, profondeur_pile);
    for (int i = 0; i < profondeur_pile && lignes; ++i) std::cerr << "  " << lignes[i] << '\n';
  }
  EXPECT_EQ(trouvailles.load(), 0);
}

// The check itself finds a secret freed without being wiped, and not one that was wiped.
TEST(Memoire, LeControleTrouveCeQuIlCherche) {
  const int avant_motifs = nombre_motifs.load();
  ajouter_motif("TEMOIN-NON-EFFACE-0042-sentinelle");
  trouvailles = 0;
  pile_prise = false;
  controle_actif = true;
  {
    std::string temoin(std::string_view("TEMOIN-NON-EFFACE-0042-sentinelle"));
    (void)temoin;
  }
  const int vus = trouvailles.load();
  {
    std::string efface(std::string_view("TEMOIN-NON-EFFACE-0042-sentinelle"));
    coffre::effacer(efface);
  }
  {
    // A wiping string leaves nothing behind as it grows.
    coffre::ChaineSecrete efface_en_grandissant;
    for (char c : std::string_view("TEMOIN-NON-EFFACE-0042-sentinelle")) efface_en_grandissant.push_back(c);
    sodium_memzero(efface_en_grandissant.data(), efface_en_grandissant.size());
  }
  controle_actif = false;
  EXPECT_EQ(vus, 1);
  EXPECT_EQ(trouvailles.load(), 1);
  nombre_motifs = avant_motifs;
  trouvailles = 0;
  pile_prise = false;
}

}  // namespace
}  // namespace zelmo::tests
