#include "commandes/erreurs.hpp"

namespace zelmo::commandes {

namespace {
struct Ligne {
  std::string_view code;
  std::string_view message;
};
constexpr Ligne table[nombre_erreurs] = {
    {"mot-de-passe-trop-court", "Le mot de passe doit compter au moins 8 caractères."},
    {"acces-refuse", "Mot de passe ou code de secours incorrect."},
    {"fichier-illisible",
     "Ce fichier de données est illisible, endommagé, ou n'est pas un fichier ZELMO. Pour vos propres données, des "
     "copies quotidiennes se trouvent dans le dossier « sauvegardes »."},
    {"version-inconnue",
     "Ces données ont été enregistrées par une version plus récente de ZELMO. Mettez l'application à jour pour les "
     "ouvrir."},
    {"coffre-deja-present", "Des données protégées existent déjà sur cet ordinateur. Relancez l'application."},
    {"coffre-absent", "Aucune donnée protégée n'a été trouvée sur cet ordinateur. Relancez l'application."},
    {"coffre-verrouille", "Les données sont verrouillées. Relancez l'application."},
    {"disque-inaccessible", "Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez."},
    {"fichier-trop-volumineux", "Ce fichier est trop volumineux pour être un fichier d'échange ZELMO."},
    {"interne", "Une erreur inattendue s'est produite. Réessayez."},
    {"coffre-trop-volumineux", "Ces données sont trop volumineuses pour un coffre ZELMO (200 Mo au plus)."},
    {"emplacement-occupe",
     "Un dossier ou un lien occupe la place d'un fichier du coffre dans le dossier de données de ZELMO. Retirez-le, "
     "puis réessayez."},
};
}  // namespace

std::string_view code(ErreurCommande erreur) { return table[static_cast<std::size_t>(erreur)].code; }
std::string_view message(ErreurCommande erreur) { return table[static_cast<std::size_t>(erreur)].message; }

const std::array<ErreurCommande, nombre_erreurs>& toutes_les_erreurs() {
  static const std::array<ErreurCommande, nombre_erreurs> toutes = [] {
    std::array<ErreurCommande, nombre_erreurs> a{};
    for (std::size_t i = 0; i < nombre_erreurs; ++i) a[i] = static_cast<ErreurCommande>(i);
    return a;
  }();
  return toutes;
}

ErreurCommande depuis(const coffre::ErreurCoffre& erreur) {
  using coffre::TypeErreur;
  switch (erreur.type) {
    case TypeErreur::MotDePasseTropCourt: return ErreurCommande::MotDePasseTropCourt;
    case TypeErreur::AccesRefuse: return ErreurCommande::AccesRefuse;
    case TypeErreur::FichierIllisible: return ErreurCommande::FichierIllisible;
    case TypeErreur::VersionInconnue: return ErreurCommande::VersionInconnue;
    case TypeErreur::Interne: return ErreurCommande::Interne;
    case TypeErreur::TropVolumineux: return ErreurCommande::CoffreTropVolumineux;
  }
  return ErreurCommande::Interne;
}

ErreurCommande depuis(const depot::ErreurFichier& erreur) {
  if (erreur.deja_present()) return ErreurCommande::CoffreDejaPresent;
  if (erreur.entree_inattendue) return ErreurCommande::EmplacementOccupe;
  return ErreurCommande::DisqueInaccessible;
}

ErreurCommande depuis(const importation::ErreurLecture& erreur) {
  switch (erreur.type) {
    case importation::TypeErreurLecture::TropVolumineux: return ErreurCommande::FichierTropVolumineux;
    case importation::TypeErreurLecture::PasDuTexte: return ErreurCommande::FichierIllisible;
    case importation::TypeErreurLecture::Systeme: return ErreurCommande::DisqueInaccessible;
  }
  return ErreurCommande::DisqueInaccessible;
}

}  // namespace zelmo::commandes
