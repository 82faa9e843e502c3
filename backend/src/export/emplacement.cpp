/*
 * Fills a save-dialog request with the title, the cleaned suggested name and the Documents folder,
 * shows it, and filters the answer.
 */
#include "export/emplacement.hpp"

#include "export/nom_fichier.hpp"

namespace zelmo::exportation {

std::optional<std::filesystem::path> demander_emplacement(Plateforme& plateforme, std::string_view nom_propose,
                                                          std::string_view titre) {
  DemandeDialogue demande;
  demande.titre = std::string(titre);
  demande.nom_propose = nettoyer_nom_fichier(nom_propose);
  demande.dossier = plateforme.dossier_documents();
  auto chemin = plateforme.dialogue_enregistrement(demande);
  // A relative path, or one ending in a separator, counts as dismissed.
  if (!chemin || chemin->empty() || !chemin->is_absolute() || !chemin->has_filename()) return std::nullopt;
  return chemin;
}

}  // namespace zelmo::exportation
