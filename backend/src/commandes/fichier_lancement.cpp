/*
 * Finds the file named on the command line and serves it to the interface through the command
 * plateforme.fichier_lancement. fichier_en_argument picks the first argument that is not an
 * option. It turns a local file: URI into a path and makes the path absolute. fichier_lancement
 * refuses while the vault is locked, takes the pending path and reads it. It then replies with the
 * file's name and text as JSON, wiped once sent.
 */
#include "commandes/fichier_lancement.hpp"

#include <glib.h>

#include <cstring>

#include "coffre/secret.hpp"
#include "commandes/erreurs.hpp"
#include "import/lecture.hpp"

namespace zelmo::commandes {

std::optional<FichierArgument> fichier_en_argument(int argc, char** argv) {
  bool options_finies = false;
  // Options are skipped until a lone "--". After that, a leading '-' is a name. For example, `-x
  // -- -f.txt` gives "-f.txt".
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!options_finies && std::strcmp(a, "--") == 0) {
      options_finies = true;
      continue;
    }
    if ((!options_finies && a[0] == '-') || a[0] == '\0') continue;
    std::filesystem::path chemin;
    if (g_str_has_prefix(a, "file:")) {
      char* hote = nullptr;
      char* local = g_filename_from_uri(a, &hote, nullptr);
      // A URI naming another host, or one that cannot be converted, gives no file at all.
      const bool ici = local && (!hote || std::strcmp(hote, "localhost") == 0);
      if (ici) chemin = local;
      g_free(local);
      g_free(hote);
      if (!ici) return std::nullopt;  // a file on another machine cannot be read here
    } else {
      chemin = a;
    }
    std::error_code erreur;
    auto absolu = std::filesystem::absolute(chemin, erreur);
    // If absolute() fails, the path is kept as given.
    return FichierArgument{a, erreur ? chemin : absolu};
  }
  return std::nullopt;
}

Reponse fichier_lancement(Session& session, FichierLancement& fichier) {
  {
    auto acces = session.acceder();
    if (!acces.ouvert()) return Reponse::echec(std::string(code(ErreurCommande::CoffreVerrouille)));
  }
  // A locked vault returns above, so it never reaches prendre.
  const auto chemin = fichier.prendre();
  if (!chemin) return Reponse::ok(nullptr);
  auto lu = importation::lire_texte_limite(*chemin, taille_max_fichier_lancement);
  if (!lu) return Reponse::echec(std::string(code(depuis(lu.erreur()))));
  // A plain exchange file may carry students' data: every copy of its text is wiped.
  coffre::TexteClair texte(std::move(*lu));
  Json valeur{{"nom", chemin->filename().string()}, {"texte", texte.texte()}};
  // Invalid UTF-8 is replaced rather than thrown on. The DOM copy is wiped next.
  coffre::TexteClair reponse(valeur.dump(-1, ' ', false, Json::error_handler_t::replace));
  coffre::effacer(valeur);
  return Reponse::ok_brut(std::move(reponse));
}

void enregistrer_fichier_lancement(Repartiteur& repartiteur, Session& session, FichierLancement& fichier) {
  // The lambda holds references, so session and fichier must outlive the dispatcher.
  repartiteur.enregistrer({"plateforme.fichier_lancement", {}, Voie::Longue, false,
                           [&session, &fichier](Appel&) { return fichier_lancement(session, fichier); }});
}

}  // namespace zelmo::commandes
