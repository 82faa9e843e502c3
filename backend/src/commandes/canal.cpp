#include "commandes/canal.hpp"

#include <sodium.h>

#include <exception>
#include <variant>

#include "coffre/canonique.hpp"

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

Repartiteur::Repartiteur(std::size_t fils_rapides, std::size_t fils_longs)
    : rapides_(fils_rapides), longs_(fils_longs) {}

Repartiteur::~Repartiteur() { arreter(); }

void Repartiteur::arreter() {
  rapides_.arreter();
  longs_.arreter();
}

void Repartiteur::enregistrer(Commande commande) {
  auto nom = commande.nom;
  commandes_.insert_or_assign(std::move(nom), std::move(commande));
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
  Json recu;
  if (corps.octets.empty()) {
    recu = Json::object();
  } else {
    recu = Json::parse(corps.octets.begin(), corps.octets.end(), nullptr, false);
    // The body may hold a password or the whole content of the vault: wipe it once parsed.
    sodium_memzero(corps.octets.data(), corps.octets.size());
    if (recu.is_discarded() || !recu.is_object()) return phrase_arguments_illisibles(commande.nom);
  }
  for (const auto& argument : commande.arguments) {
    auto it = recu.find(argument.nom);
    if (it == recu.end()) return phrase_argument_manquant(commande.nom, argument.nom);
    bool bon = false;
    switch (argument.type) {
      case TypeArgument::Texte:
        bon = it->is_string();
        break;
      case TypeArgument::DictionnaireTextes:
      case TypeArgument::DictionnaireTextesCanonique:
        bon = it->is_object();
        if (bon)
          for (const auto& v : *it)
            if (!v.is_string()) {
              bon = false;
              break;
            }
        break;
    }
    if (!bon) return phrase_argument_mal_type(commande.nom, argument.nom);
    // Only declared arguments travel on; "application", "session" and the like are never taken.
    appel.arguments[argument.nom] = std::move(*it);
  }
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
    } catch (const std::exception&) {
      // Messages of exceptions may hold anything; the page only ever sees the code.
      r.repondre(Reponse::echec("interne"));
    } catch (...) {
      r.repondre(Reponse::echec("interne"));
    }
  };
  (commande->voie == Voie::Rapide ? rapides_ : longs_).soumettre(std::move(tache));
}

}  // namespace zelmo::commandes
