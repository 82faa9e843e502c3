/*
 * Binds the update service to the command channel and builds the updater's settings. Four
 * operations are registered on the long lane; each returns null or data on success, or a failure
 * sentence that is also written to standard error. The settings come from the build configuration,
 * and environment overrides for a test server and test key are read only under automation.
 */
#include "maj/operations.hpp"

#include <iostream>

#include "maj/manifeste.hpp"
#include "socle/configuration.hpp"
#include "socle/identite.hpp"

namespace zelmo::maj {
namespace {

using commandes::Appel;
using commandes::Json;
using commandes::Reponse;

// Every failure reply goes through here, so each refused command also leaves a line on standard
// error.
Reponse echec(const std::string& phrase) {
  std::cerr << "mise à jour : " << phrase << '\n';
  return Reponse::echec(phrase);
}

}  // namespace

ReglagesMiseAJour reglages_configures(const std::filesystem::path& programme, bool automatisation,
                                      const std::function<const char*(const char*)>& environnement) {
  ReglagesMiseAJour r{std::string(configuration::adresse_manifeste),
                      std::string(configuration::cle_mise_a_jour),
                      false,
                      std::string(identite::version()),
                      programme,
                      std::string(plateforme_courante())};
  // Outside automation the environment callback is never called, so these variables cannot change
  // where a normal run looks.
  if (automatisation) {
    if (const char* adresse = environnement("ZELMO_TEST_MAJ_ADRESSE")) {
      r.adresse_manifeste = adresse;
      // Only a test address enables plain HTTP. A test key alone keeps HTTPS required.
      r.http_permis = true;
    }
    if (const char* cle = environnement("ZELMO_TEST_MAJ_CLE")) r.cle_publique = cle;
  }
  return r;
}

void enregistrer_operations(commandes::Repartiteur& repartiteur, ServiceMiseAJour& service) {
  using commandes::TypeArgument;
  using commandes::Voie;
  // Network and disk work: the long lane, never in front of the quick commands.
  repartiteur.enregistrer({"plateforme.maj_verifier", {}, Voie::Longue, false, [&service](Appel&) {
                             auto resultat = service.verifier();
                             if (!resultat) return echec(resultat.erreur());
                             // A successful check with nothing newer answers null, not an error.
                             if (!*resultat) return Reponse::ok(nullptr);
                             const auto& m = **resultat;
                             return Reponse::ok(Json{{"poignee", m.poignee},
                                                     {"version", m.version},
                                                     {"notes", m.notes},
                                                     {"date", m.date},
                                                     {"installable", m.installable}});
                           }});
  using Etape = Resultat<Rien, std::string> (ServiceMiseAJour::*)(const std::string&);
  // The three handle-taking steps share one member-function signature. A table of pointers
  // therefore registers them with the same "poignee" argument and the same reply shape.
  const std::pair<const char*, Etape> etapes[] = {
      {"plateforme.maj_telecharger", &ServiceMiseAJour::telecharger},
      {"plateforme.maj_installer", &ServiceMiseAJour::installer},
      {"plateforme.maj_telecharger_installer", &ServiceMiseAJour::telecharger_installer},
  };
  for (const auto& [nom, etape] : etapes) {
    repartiteur.enregistrer({nom, {{"poignee", TypeArgument::Texte}}, Voie::Longue, false,
                             [&service, etape = etape](Appel& appel) {
                               auto fait = (service.*etape)(appel.arguments["poignee"].get<std::string>());
                               return fait ? Reponse::ok(nullptr) : echec(fait.erreur());
                             }});
  }
}

}  // namespace zelmo::maj
