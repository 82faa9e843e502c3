// HTTP(S) transfers for the updater, with libcurl: the manifest into memory, the package into a
// file. Only when the user asks; redirections followed (release hosts redirect to their storage)
// but only to the permitted schemes; sizes bounded whatever the server announces.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "socle/resultat.hpp"

namespace zelmo::maj {

struct OptionsTransfert {
  bool http_permis = false;           // HTTPS only, except in tests on the loopback
  long delai_connexion_s = 20;
  long delai_total_s = 0;             // 0: none (a package over a slow line), the rate bound applies
  long vitesse_min_octets_s = 512;    // slower than this for `duree_vitesse_min_s` aborts
  long duree_vitesse_min_s = 60;
  const std::atomic<bool>* arret = nullptr;  // when it turns true, a running transfer stops
};

// libcurl's global state, set up once on the main thread before any worker uses it.
void initialiser_transferts();

// The body of a 2xx answer, at most `taille_max` bytes. On failure, a French sentence with the cause.
Resultat<std::string, std::string> telecharger_texte(const std::string& url, std::size_t taille_max,
                                                     const OptionsTransfert& options);

// Writes the body into `descripteur` (from its current offset), at most `taille_max` bytes.
Resultat<std::uint64_t, std::string> telecharger_fichier(const std::string& url, int descripteur,
                                                         std::uint64_t taille_max, const OptionsTransfert& options);

}  // namespace zelmo::maj
