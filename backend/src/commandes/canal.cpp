#include "commandes/canal.hpp"

#include <sodium.h>

#include <exception>
#include <variant>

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

void Repondeur::repondre(const Reponse& reponse) noexcept {
  if (!envoi_) return;
  auto envoi = std::exchange(envoi_, nullptr);
  std::string texte;
  try {
    // Replace rather than throw on invalid UTF-8: a reply must always go out.
    texte = reponse.valeur.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    envoi(false, "\"interne\"");
    return;
  }
  try {
    envoi(reponse.succes, std::move(texte));
  } catch (...) {
  }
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

std::variant<Appel, std::string> Repartiteur::decoder(const Commande& commande, Corps corps) const {
  Appel appel{commande.nom, Json::object(), {}};
  if (commande.corps_brut) {
    appel.corps = std::move(corps);
    return appel;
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
