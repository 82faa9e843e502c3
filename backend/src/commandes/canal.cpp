#include "commandes/canal.hpp"

#include <sodium.h>

#include <exception>
#include <variant>

#include "coffre/canonique.hpp"
#include "coffre/lecteur_json.hpp"

namespace zelmo::commandes {

Repondeur& Repondeur::operator=(Repondeur&& autre) noexcept {
  if (this != &autre) {
    if (envoi_) repondre(Reponse::echec("interne"));
    envoi_ = std::exchange(autre.envoi_, nullptr);
  }
  return *this;
}

Repondeur::~Repondeur() {
  if (envoi_) repondre(Reponse::echec("interne"));
}

void Repondeur::envoyer(bool succes, std::string json) noexcept {
  auto envoi = std::exchange(envoi_, nullptr);
  try {
    envoi(succes, std::move(json));
  } catch (...) {
  }
}

void Repondeur::repondre(const Reponse& reponse) noexcept {
  if (!envoi_) return;
  std::string texte;
  try {
    if (reponse.brut) {
      texte = reponse.brut->texte();
    } else {
      // Replace rather than throw on invalid UTF-8: a reply must always go out.
      texte = reponse.valeur.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
  } catch (...) {
    envoyer(false, "\"interne\"");
    return;
  }
  envoyer(reponse.succes, std::move(texte));
}

void Repondeur::repondre(Reponse&& reponse) noexcept {
  if (!envoi_) return;
  if (reponse.brut) {
    envoyer(reponse.succes, reponse.brut->prendre());
    return;
  }
  repondre(static_cast<const Reponse&>(reponse));
}

Reserve::Reserve(std::size_t fils) {
  for (std::size_t i = 0; i < fils; ++i)
    fils_.emplace_back([this] {
      for (;;) {
        std::function<void()> tache;
        {
          std::unique_lock verrou(mutex_);
          signal_.wait(verrou, [this] { return arret_ || !taches_.empty(); });
          if (arret_) return;
          tache = std::move(taches_.front());
          taches_.pop_front();
        }
        tache();
      }
    });
}

Reserve::~Reserve() { arreter(); }

void Reserve::soumettre(std::function<void()> tache) {
  {
    std::lock_guard verrou(mutex_);
    if (arret_) return;  // dropping the task answers its request through its responder
    taches_.push_back(std::move(tache));
  }
  signal_.notify_one();
}

void Reserve::arreter() {
  std::deque<std::function<void()>> abandonnees;
  {
    std::lock_guard verrou(mutex_);
    arret_ = true;
    abandonnees.swap(taches_);
  }
  signal_.notify_all();
  abandonnees.clear();
  for (auto& f : fils_)
    if (f.joinable()) f.join();
  fils_.clear();
}

std::string phrase_commande_inconnue(const std::string& nom) {
  return "commande inconnue : « " + nom + " »";
}
std::string phrase_arguments_illisibles(const std::string& nom) {
  return "arguments illisibles pour la commande « " + nom + " » : un objet JSON est attendu";
}
std::string phrase_argument_manquant(const std::string& nom, const std::string& argument) {
  return "la commande « " + nom + " » attend l'argument « " + argument + " »";
}
std::string phrase_argument_mal_type(const std::string& nom, const std::string& argument) {
  return "l'argument « " + argument + " » de la commande « " + nom + " » n'a pas le type attendu";
}

Repartiteur::Repartiteur(std::size_t fils_rapides, std::size_t fils_longs, std::size_t fils_derivation)
    : rapides_(fils_rapides), longs_(fils_longs), derivations_(fils_derivation) {}

Repartiteur::~Repartiteur() { arreter(); }

void Repartiteur::arreter() {
  rapides_.arreter();
  longs_.arreter();
  derivations_.arreter();
}

void Repartiteur::enregistrer(Commande commande) {
  auto nom = commande.nom;
  commandes_.insert_or_assign(std::move(nom), std::move(commande));
}

void Repartiteur::refuser_corps_trop_volumineux(const std::string& nom, std::string refus) {
  refus_volume_.insert_or_assign(nom, std::move(refus));
}

namespace {

bool prend_un_dictionnaire(const Commande& commande) {
  for (const auto& a : commande.arguments)
    if (a.type == TypeArgument::DictionnaireTextesCanonique) return true;
  return false;
}

// The body as the page sends it: an object whose members are texts or objects of texts, with
// canonical escapes, each declared argument once with its type. Dictionaries become their
// canonical text, without a DOM. Anything else, valid or not, is not taken here (nothing), and the
// general path then gives the same answer as ever.
std::optional<Appel> decoder_rapide(const Commande& commande, const std::shared_ptr<std::vector<unsigned char>>& corps) {
  const std::string_view texte(reinterpret_cast<const char*>(corps->data()), corps->size());
  coffre::LecteurRapide l(texte);
  Appel appel{commande.nom};
  std::vector<bool> vus(commande.arguments.size(), false);
  l.blancs();
  if (!l.prendre('{')) return std::nullopt;
  l.blancs();
  if (!l.prendre('}')) {
    for (;;) {
      std::string_view nom_brut;
      bool nom_echappe = false;
      if (!l.chaine(nom_brut, nom_echappe)) return std::nullopt;
      const std::string nom = nom_echappe ? coffre::decoder_chaine(nom_brut) : std::string(nom_brut);
      l.blancs();
      if (!l.prendre(':')) return std::nullopt;
      l.blancs();
      std::size_t i = 0;
      while (i < commande.arguments.size() && commande.arguments[i].nom != nom) ++i;
      const Argument* argument = i < commande.arguments.size() ? &commande.arguments[i] : nullptr;
      // A declared argument given twice: the general path knows which one counts.
      if (argument && vus[i]) return std::nullopt;
      if (l.courant() == '"') {
        std::string_view valeur;
        bool echappee = false;
        if (!l.chaine(valeur, echappee)) return std::nullopt;
        if (argument) {
          if (argument->type != TypeArgument::Texte) return std::nullopt;
          appel.arguments[nom] = echappee ? coffre::decoder_chaine(valeur) : std::string(valeur);
        }
      } else if (l.courant() == '{') {
        std::vector<coffre::MembreBrut> membres;
        if (!l.objet_de_textes(membres)) return std::nullopt;
        if (argument) {
          if (argument->type != TypeArgument::DictionnaireTextesCanonique) return std::nullopt;
          auto canonique = coffre::DictionnaireCanonique::trier(std::move(membres), corps);
          if (!canonique) return std::nullopt;
          appel.dictionnaires.emplace(nom, std::move(*canonique));
        }
      } else {
        return std::nullopt;
      }
      if (argument) vus[i] = true;
      l.blancs();
      if (l.prendre(',')) {
        l.blancs();
        continue;
      }
      if (!l.prendre('}')) return std::nullopt;
      break;
    }
  }
  l.blancs();
  if (!l.fini()) return std::nullopt;
  for (bool vu : vus)
    if (!vu) return std::nullopt;
  return appel;
}

}  // namespace

std::variant<Appel, std::string> Repartiteur::decoder(const Commande& commande, Corps corps) const {
  Appel appel{commande.nom};
  if (commande.corps_brut) {
    appel.corps = std::move(corps);
    return appel;
  }
  if (!corps.octets.empty() && prend_un_dictionnaire(commande)) {
    // The body stays alive behind the dictionaries read from it, and is wiped once they are gone.
    std::shared_ptr<std::vector<unsigned char>> partage(
        new std::vector<unsigned char>(std::move(corps.octets)), [](std::vector<unsigned char>* octets) {
          sodium_memzero(octets->data(), octets->size());
          delete octets;
        });
    auto rapide = decoder_rapide(commande, partage);
    if (rapide) return std::move(*rapide);
    // Not taken: back to the general path, which wipes the body once parsed.
    corps.octets = std::move(*partage);
  }
  // The general path: any JSON object, read without a DOM of its own (see coffre/lecteur_json.hpp:
  // a password or the entries never pass through buffers freed without being wiped). Only the
  // declared arguments are kept, each with its declared type; a name given twice keeps its last
  // value, as a DOM would.
  struct Effacement {
    Appel& appel;
    std::vector<unsigned char>& octets;
    bool garder = false;
    ~Effacement() {
      // The body may hold a password or the whole content of the vault.
      sodium_memzero(octets.data(), octets.size());
      if (!garder) coffre::effacer(appel.arguments);
    }
  } effacement{appel, corps.octets};
  enum class Etat { Absent, Bon, MalType };
  std::vector<Etat> etats(commande.arguments.size(), Etat::Absent);
  if (!corps.octets.empty()) {
    coffre::LecteurJson l({reinterpret_cast<const char*>(corps.octets.data()), corps.octets.size()});
    l.bom();
    l.blancs();
    if (!l.prendre('{')) return phrase_arguments_illisibles(commande.nom);
    l.blancs();
    if (!l.prendre('}')) {
      for (;;) {
        coffre::ChaineSecrete nom_lu;
        if (!l.chaine(&nom_lu)) return phrase_arguments_illisibles(commande.nom);
        const std::string nom(nom_lu.data(), nom_lu.size());
        l.blancs();
        if (!l.prendre(':')) return phrase_arguments_illisibles(commande.nom);
        l.blancs();
        std::size_t i = 0;
        while (i < commande.arguments.size() && commande.arguments[i].nom != nom) ++i;
        if (i == commande.arguments.size()) {
          if (!l.sauter_valeur()) return phrase_arguments_illisibles(commande.nom);
        } else {
          // A value replaced by a later one of the same name is wiped first.
          if (auto it = appel.arguments.find(nom); it != appel.arguments.end()) {
            coffre::effacer(*it);
            appel.arguments.erase(it);
          }
          const std::size_t debut = l.position();
          bool bon = false;
          if (commande.arguments[i].type == TypeArgument::Texte) {
            coffre::ChaineSecrete valeur;
            if (l.courant() == '"' && l.chaine(&valeur)) {
              bon = true;
              // One copy, into a buffer of its exact size, wiped with the arguments.
              appel.arguments[nom] = std::string(valeur.data(), valeur.size());
            }
          } else {
            coffre::DictionnaireSecret valeur;
            if (l.courant() == '{' && l.objet_de_textes(valeur)) {
              bon = true;
              Json objet = Json::object();
              auto& membres = objet.get_ref<Json::object_t&>();
              for (const auto& [n, v] : valeur) membres.emplace(std::string(n.data(), n.size()), std::string(v.data(), v.size()));
              appel.arguments[nom] = std::move(objet);
            }
          }
          if (!bon) {
            // Not of the declared type: still valid JSON to be skipped, or the body is illegible.
            l.revenir(debut);
            if (!l.sauter_valeur()) return phrase_arguments_illisibles(commande.nom);
          }
          etats[i] = bon ? Etat::Bon : Etat::MalType;
        }
        l.blancs();
        if (l.prendre(',')) {
          l.blancs();
          continue;
        }
        if (!l.prendre('}')) return phrase_arguments_illisibles(commande.nom);
        break;
      }
    }
    l.blancs();
    if (!l.fini()) return phrase_arguments_illisibles(commande.nom);
  }
  for (std::size_t i = 0; i < commande.arguments.size(); ++i) {
    if (etats[i] == Etat::Absent) return phrase_argument_manquant(commande.nom, commande.arguments[i].nom);
    if (etats[i] == Etat::MalType) return phrase_argument_mal_type(commande.nom, commande.arguments[i].nom);
  }
  effacement.garder = true;
  return appel;
}

void Repartiteur::repartir(const std::string& nom, LecteurCorps lire, Repondeur repondeur) {
  const auto it = commandes_.find(nom);
  if (it == commandes_.end()) {
    repondeur.repondre(Reponse::echec(phrase_commande_inconnue(nom)));
    return;
  }
  const Commande* commande = &it->second;
  // std::function needs copyable captures: the responder and reader travel behind a shared pointer.
  auto etat = std::make_shared<std::pair<LecteurCorps, Repondeur>>(std::move(lire), std::move(repondeur));
  auto tache = [this, commande, etat] {
    auto& r = etat->second;
    try {
      Corps corps = etat->first ? etat->first() : Corps{};
      auto decode = decoder(*commande, std::move(corps));
      if (auto* phrase = std::get_if<std::string>(&decode)) {
        r.repondre(Reponse::echec(*phrase));
        return;
      }
      r.repondre(commande->executer(std::get<Appel>(decode)));
    } catch (const CorpsTropVolumineux&) {
      const auto refus = refus_volume_.find(commande->nom);
      r.repondre(Reponse::echec(refus != refus_volume_.end() ? refus->second : std::string("interne")));
    } catch (const std::exception&) {
      // Messages of exceptions may hold anything; the page only ever sees the code.
      r.repondre(Reponse::echec("interne"));
    } catch (...) {
      r.repondre(Reponse::echec("interne"));
    }
  };
  switch (commande->voie) {
    case Voie::Rapide: rapides_.soumettre(std::move(tache)); break;
    case Voie::Longue: longs_.soumettre(std::move(tache)); break;
    case Voie::Derivation: derivations_.soumettre(std::move(tache)); break;
  }
}

}  // namespace zelmo::commandes
