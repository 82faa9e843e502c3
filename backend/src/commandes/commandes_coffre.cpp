// The vault commands: create, open, recover, read, write, re-key, export and install the vault,
// and seal or open protected exchange files. Every failure becomes one command error here.
#include <system_error>

#include "coffre/lecteur_json.hpp"
#include "commandes/erreurs.hpp"
#include "commandes/registre.hpp"
#include "export/emplacement.hpp"
#include "import/lecture.hpp"

namespace zelmo::commandes::commande {

namespace {

namespace fs = std::filesystem;
using E = ErreurCommande;

Reponse refus(E erreur) { return Reponse::echec(std::string(code(erreur))); }
template <class Erreur>
Reponse refus(const Erreur& erreur) {
  return refus(depuis(erreur));
}

// The secrets of a call are wiped whatever path the command takes.
struct EffacementArguments {
  Appel& appel;
  ~EffacementArguments() { coffre::effacer(appel.arguments); }
};

const std::string& texte(const Appel& appel, const char* nom) {
  return appel.arguments.at(nom).get_ref<const std::string&>();
}

std::string_view vue(const depot::Octets& octets) { return {reinterpret_cast<const char*>(octets.data()), octets.size()}; }
std::span<const unsigned char> octets(std::string_view texte) {
  return {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()};
}

// The vault file's bytes, or the command error (missing: "coffre-absent").
Resultat<depot::Octets, E> lire_fichier_coffre(const fs::path& dossier) {
  auto lu = depot::lire(dossier);
  if (!lu) return Echec{depuis(lu.erreur())};
  if (!lu->has_value()) return Echec{E::CoffreAbsent};
  return std::move(**lu);
}

// What stands at the vault's name, examined as the data folder examines it (a link is not
// followed). A folder that cannot be examined is reported as such rather than taken for an absent
// vault.
Resultat<depot::EntreeCoffre, E> entree_coffre(const fs::path& dossier) {
  auto entree = depot::examiner_coffre(dossier);
  if (!entree) return Echec{E::DisqueInaccessible};
  return *entree;
}

// Creation and installation never replace anything: a vault file is a vault already there;
// anything else at its name is said as such.
std::optional<E> place_pour_un_coffre(depot::EntreeCoffre entree) {
  switch (entree) {
    case depot::EntreeCoffre::Absente: return std::nullopt;
    case depot::EntreeCoffre::Fichier: return E::CoffreDejaPresent;
    case depot::EntreeCoffre::Autre: return E::EmplacementOccupe;
  }
  return E::Interne;
}

// {"codeSecours":"…"} in a text that is wiped once sent; the code needs no escaping.
coffre::TexteClair reponse_code_secours(std::string_view code) {
  constexpr std::string_view avant = "{\"codeSecours\":\"";
  constexpr std::string_view apres = "\"}";
  coffre::TexteClair t;
  t.texte().reserve(avant.size() + code.size() + apres.size());
  t.texte().append(avant).append(code).append(apres);
  return t;
}

}  // namespace

Reponse etat_coffre(Services& s, Appel&) {
  {
    auto session = s.session.acceder();
    if (session.ouvert()) return Reponse::ok("ouvert");
  }
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto entree = entree_coffre(*dossier);
  if (!entree) return refus(entree.erreur());
  // Anything at the vault's name is a vault to unlock: creating one there is refused too, and the
  // opening says what is wrong with an entry that is not a file.
  return Reponse::ok(*entree == depot::EntreeCoffre::Absente ? "absent" : "verrouille");
}

Reponse creer_coffre(Services& s, Appel& appel) {
  EffacementArguments effacement{appel};
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  auto entree = entree_coffre(*dossier);
  if (!entree) return refus(entree.erreur());
  if (auto occupe = place_pour_un_coffre(*entree)) return refus(*occupe);
  auto cree = coffre::creer(texte(appel, "motDePasse"), s.couts, *s.aleatoire);
  if (!cree) return refus(cree.erreur());
  struct EffacementCode {
    std::string& code;
    ~EffacementCode() { coffre::effacer(code); }
  } effacement_code{cree->code_secours};
  auto fichier = cree->coffre.sceller(coffre::Entrees::object(), *s.aleatoire);
  if (!fichier) return refus(fichier.erreur());
  // Once renamed into place the file exists: the session follows it whatever is reported next.
  if (auto r = depot::creer(*dossier, octets(*fichier), *s.systeme, s.erreurs); !r) return refus(r.erreur());
  session.remplacer(std::move(cree->coffre));
  return Reponse::ok_brut(reponse_code_secours(cree->code_secours));
}

Reponse ouvrir_coffre(Services& s, Appel& appel) {
  EffacementArguments effacement{appel};
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  auto fichier = lire_fichier_coffre(*dossier);
  if (!fichier) return refus(fichier.erreur());
  auto ouvert = coffre::ouvrir_texte(vue(*fichier), texte(appel, "motDePasse"));
  if (!ouvert) return refus(ouvert.erreur());
  // The bytes just opened are the day's backup, if it is still to be made: no second read.
  depot::sauvegarder_apres_ouverture(*dossier, *fichier, s.horloge(), *s.erreurs, *s.systeme);
  session.remplacer(std::move(ouvert->coffre));
  // The canonical text is the very JSON a DOM of the entries would be dumped to.
  return Reponse::ok_brut(std::move(ouvert->texte));
}

Reponse ouvrir_coffre_par_secours(Services& s, Appel& appel) {
  EffacementArguments effacement{appel};
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  auto fichier = lire_fichier_coffre(*dossier);
  if (!fichier) return refus(fichier.erreur());
  auto ouvert = coffre::ouvrir_par_secours(vue(*fichier), texte(appel, "codeSecours"),
                                           texte(appel, "nouveauMotDePasse"), *s.aleatoire);
  if (!ouvert) return refus(ouvert.erreur());
  // Before the file is rewritten: the day's backup, when this opening makes it, holds the old file.
  depot::sauvegarder_apres_ouverture(*dossier, *fichier, s.horloge(), *s.erreurs, *s.systeme);
  // The entries stay their canonical text: sealed again from it, and sent as it is (wiped once sent).
  auto nouveau = ouvert->coffre.sceller_texte(ouvert->texte.texte(), *s.aleatoire);
  if (!nouveau) return refus(nouveau.erreur());
  if (auto r = depot::ecrire(*dossier, octets(*nouveau), *s.systeme, s.erreurs); !r) return refus(r.erreur());
  session.remplacer(std::move(ouvert->coffre));
  return Reponse::ok_brut(std::move(ouvert->texte));
}

Reponse lire_coffre(Services& s, Appel&) {
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  if (!session.ouvert()) return refus(E::CoffreVerrouille);
  auto fichier = lire_fichier_coffre(*dossier);
  if (!fichier) return refus(fichier.erreur());
  auto lu = coffre::analyser_sans_copie(vue(*fichier));
  if (!lu) return refus(lu.erreur());
  // The key in memory, not re-derived; the file's access members are not consulted.
  auto entrees =
      coffre::desceller_texte(session.coffre()->cle(), lu->fichier.contenu.nonce, lu->donnees(vue(*fichier)));
  if (!entrees) return refus(entrees.erreur());
  return Reponse::ok_brut(std::move(*entrees));
}

Reponse enregistrer_coffre(Services& s, Appel& appel) {
  EffacementArguments effacement{appel};
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  if (!session.ouvert()) return refus(E::CoffreVerrouille);
  // Read by the channel without a DOM when the page sent it plainly; otherwise as a DOM.
  auto texte_entrees = appel.dictionnaires.find("entrees");
  auto fichier = texte_entrees != appel.dictionnaires.end()
                     ? session.coffre()->sceller_ecrit(
                           texte_entrees->second.longueur(),
                           [&](char* sortie) { texte_entrees->second.ecrire(sortie); }, *s.aleatoire)
                     : session.coffre()->sceller(appel.arguments.at("entrees"), *s.aleatoire);
  if (!fichier) return refus(fichier.erreur());
  if (auto r = depot::ecrire(*dossier, octets(*fichier), *s.systeme, s.erreurs); !r) return refus(r.erreur());
  return Reponse::ok(nullptr);
}

Reponse changer_mot_de_passe(Services& s, Appel& appel) {
  EffacementArguments effacement{appel};
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  if (!session.ouvert()) return refus(E::CoffreVerrouille);
  auto fichier = lire_fichier_coffre(*dossier);
  if (!fichier) return refus(fichier.erreur());
  auto change = coffre::changer_mot_de_passe(vue(*fichier), texte(appel, "ancienMotDePasse"),
                                             texte(appel, "nouveauMotDePasse"), *s.aleatoire);
  if (!change) return refus(change.erreur());
  if (auto r = depot::ecrire(*dossier, octets(change->fichier), *s.systeme, s.erreurs); !r) return refus(r.erreur());
  // The file now needs the new password: so does the open vault, or the next save would switch
  // the file back to the old one.
  session.remplacer(std::move(change->coffre));
  return Reponse::ok(nullptr);
}

Reponse exporter_coffre(Services& s, Appel&) {
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  // Held across the dialog: no write can slip between reading the file and exporting it.
  auto session = s.session.acceder();
  auto fichier = lire_fichier_coffre(*dossier);
  if (!fichier) return refus(fichier.erreur());
  const auto chemin = exportation::demander_emplacement(s.plateforme, nom_transfert, titre_export);
  if (!chemin) return Reponse::ok(false);
  if (auto r = depot::ecrire_fichier(*chemin, *fichier, *s.systeme); !r) return refus(r.erreur());
  return Reponse::ok(true);
}

Reponse installer_coffre(Services& s, Appel&) {
  const auto dossier = s.dossier_donnees();
  if (!dossier) return refus(E::DisqueInaccessible);
  auto session = s.session.acceder();
  auto entree = entree_coffre(*dossier);
  if (!entree) return refus(entree.erreur());
  if (auto occupe = place_pour_un_coffre(*entree)) return refus(*occupe);
  const auto chemin =
      s.plateforme.dialogue_ouverture(DemandeDialogue{{}, std::nullopt, filtre_transfert, titre_installation});
  if (!chemin) return Reponse::ok(false);
  auto texte_lu = importation::lire_texte_limite(*chemin, coffre::taille_max_fichier);
  if (!texte_lu) {
    // A transfer file is a vault: too large says so, not the exchange file's sentence.
    if (texte_lu.erreur().type == importation::TypeErreurLecture::TropVolumineux) return refus(E::CoffreTropVolumineux);
    return refus(texte_lu.erreur());
  }
  if (auto forme = coffre::verifier_forme(*texte_lu); !forme) return refus(forme.erreur());
  if (auto r = depot::creer(*dossier, octets(*texte_lu), *s.systeme, s.erreurs); !r) return refus(r.erreur());
  return Reponse::ok(true);
}

Reponse ouvrir_fichier_echange(Services& s, Appel&) {
  const auto chemin =
      s.plateforme.dialogue_ouverture(DemandeDialogue{{}, std::nullopt, filtre_echange, titre_ouverture_echange});
  if (!chemin) return Reponse::ok(nullptr);
  auto texte_lu = importation::lire_texte_limite(*chemin, coffre::taille_max_fichier_echange);
  if (!texte_lu) return refus(texte_lu.erreur());
  // A plain exchange file may carry students' data: its text is wiped here and once sent.
  const coffre::TexteClair texte_fichier(std::move(*texte_lu));
  return Reponse::ok_brut(coffre::litteral_json(texte_fichier.texte()));
}

Reponse enregistrer_fichier_protege(Services& s, Appel& appel) {
  EffacementArguments effacement{appel};
  // Sealed first: a short password is refused before any dialog.
  auto fichier = coffre::proteger_texte(texte(appel, "texte"), texte(appel, "motDePasse"), s.couts, *s.aleatoire);
  if (!fichier) {
    // The exchange screen opens files up to its limit: a larger one is never written.
    if (fichier.erreur().type == coffre::TypeErreur::TropVolumineux) return refus(E::FichierTropVolumineux);
    return refus(fichier.erreur());
  }
  const auto chemin = exportation::demander_emplacement(s.plateforme, texte(appel, "nomPropose"), titre_echange_protege);
  if (!chemin) return Reponse::ok(false);
  if (auto r = depot::ecrire_fichier(*chemin, octets(*fichier), *s.systeme); !r) return refus(r.erreur());
  return Reponse::ok(true);
}

Reponse dechiffrer_fichier_echange(Services&, Appel& appel) {
  EffacementArguments effacement{appel};
  auto lu = coffre::lire_texte_protege(texte(appel, "fichier"), texte(appel, "motDePasse"));
  if (!lu) return refus(lu.erreur());
  // The decrypted text goes out as a JSON text written once, wiped once sent.
  return Reponse::ok_brut(coffre::litteral_json(lu->texte()));
}

}  // namespace zelmo::commandes::commande
