/*
 * Gives each command error its code and message by indexing the table detail::lignes_erreurs with
 * the enumerator's value, lists the enumerators 0 to nombre_erreurs − 1, and turns failures of the
 * vault, the data folder and the limited reader into command errors.
 */
#include "commandes/erreurs.hpp"

namespace zelmo::commandes {

// The enumerator's value is the row index, so the table's rows must follow the enum's order.
std::string_view code(ErreurCommande erreur) { return detail::lignes_erreurs[static_cast<std::size_t>(erreur)].code; }
std::string_view message(ErreurCommande erreur) {
  return detail::lignes_erreurs[static_cast<std::size_t>(erreur)].message;
}

const std::array<ErreurCommande, nombre_erreurs>& toutes_les_erreurs() {
  // Built once, on the first call, by casting each index back to the enum.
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
  // Reached only for a type value outside the listed cases.
  return ErreurCommande::Interne;
}

ErreurCommande depuis(const depot::ErreurFichier& erreur) {
  // An error that is both "already present" and an unexpected entry becomes CoffreDejaPresent,
  // because this check runs first.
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
