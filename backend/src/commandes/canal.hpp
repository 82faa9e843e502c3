// The command channel's transport: requests by exact name, argument decoding, three worker lanes,
// and exactly one reply per request. Knows nothing of the window system.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <string>
#include <thread>
#include <vector>

#include "coffre/canonique.hpp"
#include "coffre/secret.hpp"

namespace zelmo::commandes {

using Json = nlohmann::json;

// One reply: the success value or the failure value, both JSON.
struct Reponse {
  Reponse() = default;
  Reponse(bool s, Json v) : succes(s), valeur(std::move(v)) {}
  bool succes = false;
  Json valeur;
  // When present, the value as JSON text already written and checked by the command (the vault's
  // entries in their canonical text), sent as it is instead of `valeur`; wiped when released.
  std::optional<coffre::TexteClair> brut;
  static Reponse ok(Json v) { return {true, std::move(v)}; }
  static Reponse echec(Json v) { return {false, std::move(v)}; }
  static Reponse ok_brut(coffre::TexteClair texte) {
    Reponse r(true, nullptr);
    r.brut.emplace(std::move(texte));
    return r;
  }
};

// Delivers exactly one reply. Move-only; one that is dropped unanswered answers "interne",
// so a request can never be left hanging whatever path a command takes.
class Repondeur {
 public:
  using Envoi = std::function<void(bool succes, std::string json)>;
  Repondeur() = default;
  explicit Repondeur(Envoi envoi) : envoi_(std::move(envoi)) {}
  Repondeur(Repondeur&& autre) noexcept : envoi_(std::exchange(autre.envoi_, nullptr)) {}
  Repondeur& operator=(Repondeur&& autre) noexcept;
  Repondeur(const Repondeur&) = delete;
  Repondeur& operator=(const Repondeur&) = delete;
  ~Repondeur();

  void repondre(const Reponse& reponse) noexcept;
  // The same, handing a ready text on without copying it.
  void repondre(Reponse&& reponse) noexcept;
  bool a_repondu() const { return !envoi_; }

 private:
  void envoyer(bool succes, std::string json) noexcept;
  Envoi envoi_;
};

// The request body as the channel received it.
struct Corps {
  std::vector<unsigned char> octets;
  bool brut = false;                        // raw bytes rather than a JSON argument object
  std::optional<std::string> nom_fichier;   // the "x-nom-fichier" header as sent (still encoded)
};

// What a command receives once its arguments are decoded.
struct Appel {
  Appel() = default;
  Appel(std::string n, Json a = Json::object(), Corps c = {})
      : nom(std::move(n)), arguments(std::move(a)), corps(std::move(c)) {}
  std::string nom;
  Json arguments = Json::object();  // only the declared arguments, with the declared types
  Corps corps;                       // raw-body commands only; empty otherwise
  // DictionnaireTextesCanonique arguments read without a DOM: writers of their canonical text
  // (coffre/canonique.hpp), over the request body, kept until the call ends and then wiped. Such an
  // argument is here or in `arguments`.
  std::map<std::string, coffre::DictionnaireCanonique, std::less<>> dictionnaires;
};

// DictionnaireTextesCanonique is checked as DictionnaireTextes; the command receives it as its
// canonical text (Appel::dictionnaires) when the body is plain enough to be read without a DOM,
// otherwise as a DOM in Appel::arguments.
enum class TypeArgument { Texte, DictionnaireTextes, DictionnaireTextesCanonique };
struct Argument {
  std::string nom;
  TypeArgument type;
};

// Quick commands never queue behind commands that wait on a dialog or a long derivation; key
// derivations that take no lock, whose costs come from a file received from outside (up to 1 GiB
// and 20 passes each), have a lane of their own with one worker, so that they neither hold back
// the vault's commands nor run many at once.
enum class Voie { Rapide, Longue, Derivation };

struct Commande {
  std::string nom;
  std::vector<Argument> arguments;
  Voie voie = Voie::Rapide;
  bool corps_brut = false;  // takes the raw body (and the "x-nom-fichier" header)
  std::function<Reponse(Appel&)> executer;
};

// A fixed set of worker threads taking tasks in order.
class Reserve {
 public:
  explicit Reserve(std::size_t fils);
  ~Reserve();
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;
  void soumettre(std::function<void()> tache);
  // Stops taking tasks, drops those not started and joins the workers.
  void arreter();

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  std::deque<std::function<void()>> taches_;
  bool arret_ = false;
  std::vector<std::thread> fils_;
};

// Platform sentences (never one of the command error codes).
std::string phrase_commande_inconnue(const std::string& nom);
std::string phrase_arguments_illisibles(const std::string& nom);
std::string phrase_argument_manquant(const std::string& nom, const std::string& argument);
std::string phrase_argument_mal_type(const std::string& nom, const std::string& argument);
inline constexpr std::size_t taille_max_corps = 256u * 1024 * 1024;
// Thrown by a body reader that meets more than taille_max_corps bytes.
struct CorpsTropVolumineux : std::runtime_error {
  CorpsTropVolumineux() : std::runtime_error("corps de requête trop volumineux") {}
};

class Repartiteur {
 public:
  using LecteurCorps = std::function<Corps()>;  // runs on the worker; throws on a read failure

  Repartiteur(std::size_t fils_rapides, std::size_t fils_longs, std::size_t fils_derivation = 1);
  ~Repartiteur();

  // Registration happens before the first request; the table is read-only afterwards.
  void enregistrer(Commande commande);
  // The failure value of that command when its body is larger than the channel takes ("interne"
  // unless given).
  void refuser_corps_trop_volumineux(const std::string& nom, std::string refus);
  bool connait(const std::string& nom) const { return commandes_.contains(nom); }
  std::optional<Voie> voie(const std::string& nom) const {
    const auto it = commandes_.find(nom);
    return it == commandes_.end() ? std::nullopt : std::optional<Voie>(it->second.voie);
  }

  // Matches the name exactly; an unknown name is answered at once. Otherwise the body is read and
  // the arguments decoded on a worker of the command's lane, then the command runs there.
  void repartir(const std::string& nom, LecteurCorps lire, Repondeur repondeur);

  // Decoding alone, for tests: the call or the platform sentence that refuses it.
  std::variant<Appel, std::string> decoder(const Commande& commande, Corps corps) const;

  void arreter();

 private:
  std::map<std::string, Commande, std::less<>> commandes_;
  std::map<std::string, std::string, std::less<>> refus_volume_;
  Reserve rapides_;
  Reserve longs_;
  Reserve derivations_;
};

}  // namespace zelmo::commandes
