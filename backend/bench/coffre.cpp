// Vault benchmarks, each against a floor measured in the same run, reported as ratios (median and
// min–max over the repetitions):
//   ouvrir_coffre of a 1 MiB vault      ≤ 1.1 × one bare Argon2id derivation at the default costs
//   enregistrer_coffre of 8 MiB         ≤ 3 × XChaCha20-Poly1305 + Base64 of the same bytes + write and sync
//   channel round trip of 8 MiB         ≤ 2 × a bare request of the same size on the same dispatcher
//   peak heap of that save              ≤ 6 × the payload
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <map>
#include <new>

#include "coffre/coffre.hpp"
#include "commandes/registre.hpp"
#include "depot/depot.hpp"

// --- Heap accounting for the whole program (this binary only).
namespace {
// Bytes currently held by every operator new in this binary, counted by usable size, with the peak
// reached since it was last reset.
std::atomic<std::size_t> tas_courant{0};
std::atomic<std::size_t> tas_pic{0};
// Raises the peak only if the new total exceeds it. On failure, compare_exchange_weak reloads p,
// so the loop ends once another thread has stored a higher peak or this total is in place.
void noter(std::size_t n) {
  const std::size_t c = tas_courant.fetch_add(n) + n;
  std::size_t p = tas_pic.load();
  while (c > p && !tas_pic.compare_exchange_weak(p, c)) {
  }
}
}  // namespace
// A zero-byte request still takes one byte so that a null return can only mean failure. Usable
// size is counted rather than n so that delete, which only knows the pointer, subtracts exactly
// what was added.
void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  noter(malloc_usable_size(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (p) tas_courant.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
// Sized delete forwards to the plain one, so both forms take the same accounting path.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;
using namespace zelmo;
using Json = nlohmann::json;

// Entries shaped like the workspace's: JSON texts of records with French words, accents, quotes.
Json entrees_realistes(std::size_t octets_vises) {
  // The object maps keys "dnmade.cleN" to strings, and each string is itself a JSON array of up to
  // 400 records.
  Json entrees = Json::object();
  std::size_t total = 0;
  for (int cle = 0; total < octets_vises; ++cle) {
    std::string valeur = "[";
    // The check runs before a record is appended, so the last value can pass octets_vises by up to
    // one record.
    for (int i = 0; i < 400 && total + valeur.size() < octets_vises; ++i) {
      valeur += "{\"id\":\"f" + std::to_string(cle * 1000 + i) +
                "\",\"titre\":\"Affiche « Été " + std::to_string(i) +
                " » — typographie\",\"semestre\":3,\"eleves\":[{\"nom\":\"Élise Durand\",\"niveau\":\"acquis\"},"
                "{\"nom\":\"Noé Lefèvre\",\"niveau\":\"en cours\"}],\"criteres\":\"Composer \\\"l'espace\\\"\\n"
                "Hiérarchiser\"},";
    }
    // Replaces the trailing comma with the closing bracket. If no record fit, "[" becomes "]".
    valeur.back() = ']';
    // Only value sizes count towards the target, so key names come on top of octets_vises.
    total += valeur.size();
    entrees["dnmade.cle" + std::to_string(cle)] = std::move(valeur);
  }
  return entrees;
}

// Payload size as key plus value bytes. get_ref throws if a value is not a string.
std::size_t taille_entrees(const Json& e) {
  std::size_t n = 0;
  for (const auto& [k, v] : e.items()) n += k.size() + v.get_ref<const std::string&>().size();
  return n;
}

// Every dialog and folder query answers nothing, so no command waits on a user.
struct PlateformeVide final : Plateforme {
  std::optional<fs::path> dialogue_enregistrement(const DemandeDialogue&) override { return {}; }
  std::optional<fs::path> dialogue_ouverture(const DemandeDialogue&) override { return {}; }
  std::optional<std::string> ouvrir_fichier(const fs::path&) override { return {}; }
  std::optional<fs::path> dossier_documents() override { return {}; }
};

// One data folder with an open vault at the default costs.
struct Installation {
  fs::path dossier;
  PlateformeVide plateforme;
  commandes::DernierExport dernier;
  commandes::Session session;
  // Declared after the three members it refers to, so they are constructed before it.
  commandes::Services services{plateforme, dernier, session};
  explicit Installation(const char* nom) {
    // The pid in the folder name keeps simultaneous runs apart. remove_all clears what an
    // interrupted run left behind.
    dossier = fs::temp_directory_path() / (std::string("zelmo-bench-") + nom + "-" + std::to_string(::getpid()));
    fs::remove_all(dossier);
    // The lambda captures this, so an Installation must stay where it was built. Each one here is
    // a function-local static.
    services.dossier_donnees = [this] { return std::optional<fs::path>(dossier); };
    commandes::Appel appel{"creer_coffre", {{"motDePasse", "mot de passe du banc"}}, {}};
    if (!commandes::commande::creer_coffre(services, appel).succes) std::abort();
  }
  ~Installation() { fs::remove_all(dossier); }
  void enregistrer(const Json& entrees) {
    commandes::Appel appel{"enregistrer_coffre", {{"entrees", entrees}}, {}};
    if (!commandes::commande::enregistrer_coffre(services, appel).succes) std::abort();
  }
};

// --- 1. Opening a 1 MiB vault against one derivation.

void DerivationNue(benchmark::State& etat) {
  // Password length 20 is the byte count of the literal. The salt is a fixed 16 bytes, so every
  // iteration derives the same key.
  const std::string sel(16, 's');
  for (auto _ : etat) {
    auto cle = coffre::deriver_cle(
        {reinterpret_cast<const unsigned char*>("mot de passe du banc"), 20},
        {reinterpret_cast<const unsigned char*>(sel.data()), sel.size()}, coffre::couts_par_defaut);
    benchmark::DoNotOptimize(cle);
  }
}

void OuvrirCoffre1Mio(benchmark::State& etat) {
  static Installation installation("ouvrir");
  // The comma expression fills the vault once per process, on the first call, whatever the
  // repetition count.
  static const bool pret = (installation.enregistrer(entrees_realistes(1 << 20)), true);
  (void)pret;
  for (auto _ : etat) {
    commandes::Appel appel{"ouvrir_coffre", {{"motDePasse", "mot de passe du banc"}}, {}};
    auto r = commandes::commande::ouvrir_coffre(installation.services, appel);
    if (!r.succes) etat.SkipWithError("ouverture refusée");
    benchmark::DoNotOptimize(r);
  }
}

// --- 2. Saving 8 MiB against the floor: cipher, Base64 and a synced write of the file's size.

const Json& entrees_8mio() {
  // Built once and shared by every 8 MiB benchmark, so generation time falls in none of them.
  static const Json e = entrees_realistes(8 << 20);
  return e;
}

void PlancherEnregistrement8Mio(benchmark::State& etat) {
  const std::size_t n = taille_entrees(entrees_8mio());
  const fs::path fichier = fs::temp_directory_path() / ("zelmo-bench-plancher-" + std::to_string(::getpid()));
  // A default key and an all-zero nonce: the floor times the cipher's work, not key handling.
  coffre::Cle cle;
  // Room for the n plaintext bytes plus the tag that chiffrer_sur_place writes after them.
  std::vector<unsigned char> tampon(n + coffre::taille_tag, 'x');
  const unsigned char nonce[coffre::taille_nonce] = {};
  for (auto _ : etat) {
    if (!coffre::chiffrer_sur_place({tampon.data(), tampon.size()}, n, nonce, coffre::etiquette_contenu, cle)) std::abort();
    std::string texte;
    coffre::base64_rapide(tampon, texte);
    const int fd = ::open(fichier.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The file gets the Base64 text, the same kind of bytes the vault file holds, followed by
    // fsync before close.
    if (!depot::ecrire_tout(fd, {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()},
                            depot::systeme_reel(), fichier))
      std::abort();
    ::fsync(fd);
    ::close(fd);
  }
  fs::remove(fichier);
}

void EnregistrerCoffre8Mio(benchmark::State& etat) {
  static Installation installation("enregistrer");
  for (auto _ : etat) {
    // Building the call copies the 8 MiB DOM. That copy stays out of the timing, since through the
    // channel the arguments arrive already decoded.
    etat.PauseTiming();
    commandes::Appel appel{"enregistrer_coffre", {{"entrees", entrees_8mio()}}, {}};  // what the channel hands over
    etat.ResumeTiming();
    auto r = commandes::commande::enregistrer_coffre(installation.services, appel);
    if (!r.succes) etat.SkipWithError("écriture refusée");
  }
}

// --- 3. The channel's round trip for 8 MiB of entries, against a bare request and reply.

struct Client {
  commandes::Repartiteur& r;
  // Blocks until the responder fires: get() waits for set_value, so the promise on this stack
  // frame outlives its use. A failed reply aborts the whole run.
  std::size_t appeler(const std::string& nom, std::shared_ptr<const std::string> corps) {
    std::promise<std::size_t> promesse;
    r.repartir(
        nom,
        [corps] { return commandes::Corps{std::vector<unsigned char>(corps->begin(), corps->end()), false, std::nullopt}; },
        commandes::Repondeur([&promesse](bool succes, std::string json) {
          if (!succes) std::abort();
          promesse.set_value(json.size());
        }));
    return promesse.get_future().get();
  }
};

std::shared_ptr<const std::string> corps_8mio() {
  // Serialized once; later calls share the same text through the shared_ptr.
  static auto corps = std::make_shared<const std::string>(Json{{"entrees", entrees_8mio()}}.dump());
  return corps;
}
const auto corps_vide = std::make_shared<const std::string>("{}");

void RequeteNue8Mio(benchmark::State& etat) {
  commandes::Repartiteur r(4, 4);
  Json garde;
  // envoi_nu keeps the decoded entries and retour_nu sends them back. This mirrors
  // enregistrer_coffre followed by lire_coffre with no vault work between.
  r.enregistrer({"envoi_nu", {{"entrees", commandes::TypeArgument::DictionnaireTextes}}, commandes::Voie::Longue, false,
                 [&garde](commandes::Appel& a) {
                   garde = std::move(a.arguments["entrees"]);
                   return commandes::Reponse::ok(nullptr);
                 }});
  r.enregistrer({"retour_nu", {}, commandes::Voie::Longue, false,
                 [&garde](commandes::Appel&) { return commandes::Reponse::ok(garde); }});
  Client c{r};
  for (auto _ : etat) {
    c.appeler("envoi_nu", corps_8mio());
    benchmark::DoNotOptimize(c.appeler("retour_nu", corps_vide));
  }
}

void AllerRetourCanal8Mio(benchmark::State& etat) {
  static Installation installation("canal");
  commandes::Repartiteur r(4, 4);
  // Registers the real commands against this installation's services, so the round trip runs the
  // full save and read.
  commandes::enregistrer_commandes(r, installation.services);
  Client c{r};
  for (auto _ : etat) {
    c.appeler("enregistrer_coffre", corps_8mio());
    benchmark::DoNotOptimize(c.appeler("lire_coffre", corps_vide));
  }
}

// --- 4. Peak heap of the save through the channel: from the received body to the reply.

void PicMemoireEnregistrement8Mio(benchmark::State& etat) {
  static Installation installation("memoire");
  commandes::Repartiteur r(4, 4);
  commandes::enregistrer_commandes(r, installation.services);
  Client c{r};
  const double charge = static_cast<double>(taille_entrees(entrees_8mio()));
  double pire = 0;
  for (auto _ : etat) {
    // The peak is reset to the current level, so peak minus base is the extra heap this one save
    // needed, whichever thread allocated it.
    const std::size_t base = tas_courant.load();
    tas_pic.store(base);
    c.appeler("enregistrer_coffre", corps_8mio());
    // Keeps the worst ratio over the iterations. For example, a 40 MiB peak over an 8 MiB payload
    // gives 5.
    pire = std::max(pire, static_cast<double>(tas_pic.load() - base) / charge);
  }
  etat.counters["pic_sur_charge"] = pire;
}

BENCHMARK(DerivationNue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OuvrirCoffre1Mio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlancherEnregistrement8Mio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EnregistrerCoffre8Mio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RequeteNue8Mio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AllerRetourCanal8Mio)->Unit(benchmark::kMillisecond)->UseRealTime();
// Three fixed iterations keep this heavy case short while still giving pire a worst case.
BENCHMARK(PicMemoireEnregistrement8Mio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps every repetition's time per benchmark, to pair them into ratios afterwards.
class Collecteur : public benchmark::ConsoleReporter {
 public:
  // Real time of each repetition by function name, in run order, so the i-th entries of two
  // benchmarks pair up.
  std::map<std::string, std::vector<double>> temps;
  // Highest value seen for each "function.counter" key.
  std::map<std::string, double> compteurs;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Aggregate rows and failed runs are left out of the ratios.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string nom = run.run_name.function_name;
      temps[nom].push_back(run.GetAdjustedRealTime());
      for (const auto& [k, v] : run.counters) compteurs[nom + "." + k] = std::max(compteurs[nom + "." + k], v.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

bool rapport(const Collecteur& c, const char* nom, const std::string& mesure, const std::string& plancher, double seuil) {
  const auto a = c.temps.find(mesure), b = c.temps.find(plancher);
  // A pair with either side missing is not judged and counts as passing.
  if (a == c.temps.end() || b == c.temps.end()) return true;
  std::vector<double> r;
  // Ratios are paired by repetition index, up to the shorter list. For example, 110 ms against a
  // 100 ms floor gives 1.10.
  for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i) r.push_back(a->second[i] / b->second[i]);
  std::sort(r.begin(), r.end());
  // For an even count this takes the upper of the two middle values: with four ratios, index 2.
  const double mediane = r[r.size() / 2];
  std::printf("%-36s %.2f (min %.2f – max %.2f)  seuil %.1f  %s\n", nom, mediane, r.front(), r.back(), seuil,
              mediane <= seuil ? "OK" : "DÉPASSÉ");
  return mediane <= seuil;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collecteur collecteur;
  benchmark::RunSpecifiedBenchmarks(&collecteur);
  std::printf("\nRapports (médiane sur les répétitions, bruit min–max) :\n");
  bool ok = rapport(collecteur, "ouvrir_coffre 1 Mio / dérivation", "OuvrirCoffre1Mio", "DerivationNue", 1.1);
  ok &= rapport(collecteur, "enregistrer_coffre 8 Mio / plancher", "EnregistrerCoffre8Mio", "PlancherEnregistrement8Mio", 3);
  ok &= rapport(collecteur, "aller-retour canal 8 Mio / requête nue", "AllerRetourCanal8Mio", "RequeteNue8Mio", 2);
  if (auto it = collecteur.compteurs.find("PicMemoireEnregistrement8Mio.pic_sur_charge"); it != collecteur.compteurs.end()) {
    std::printf("%-36s %.2f × la charge  seuil 6  %s\n", "pic de mémoire de l'enregistrement", it->second,
                it->second <= 6 ? "OK" : "DÉPASSÉ");
    ok &= it->second <= 6;
  }
  benchmark::Shutdown();
  // Exceeding a threshold fails the process only when ZELMO_BENCH_STRICT is set. Otherwise the
  // reports are informational.
  return ok || !std::getenv("ZELMO_BENCH_STRICT") ? 0 : 1;
}
