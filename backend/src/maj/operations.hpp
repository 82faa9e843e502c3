// The updater's platform operations on the command channel, and its settings for this build.
#pragma once
#include <functional>
#include <string>

#include "commandes/canal.hpp"
#include "maj/service.hpp"

namespace zelmo::maj {

// The configured address and key, the running version, this platform. Under automation only, the
// environment may name a test server (`ZELMO_TEST_MAJ_ADRESSE`, plain HTTP then allowed) and a
// test key (`ZELMO_TEST_MAJ_CLE`).
ReglagesMiseAJour reglages_configures(const std::filesystem::path& programme, bool automatisation,
                                      const std::function<const char*(const char*)>& environnement);

// plateforme.maj_verifier → null, or {poignee, version, notes, date, installable};
// plateforme.maj_telecharger, .maj_installer, .maj_telecharger_installer {poignee} → null.
// Failures are French sentences, also written to the standard error stream.
void enregistrer_operations(commandes::Repartiteur& repartiteur, ServiceMiseAJour& service);

}  // namespace zelmo::maj
