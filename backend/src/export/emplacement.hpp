// The save dialog as every saving command shows it.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "socle/plateforme.hpp"

namespace zelmo::exportation {

// Suggests the cleaned name, starts in the Documents folder when the platform can name it, no
// filter, the given title. The chosen local path, or nothing when the dialog was dismissed or its
// answer is not a usable file path.
std::optional<std::filesystem::path> demander_emplacement(Plateforme& plateforme, std::string_view nom_propose,
                                                          std::string_view titre);

}  // namespace zelmo::exportation
