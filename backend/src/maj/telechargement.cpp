/*
 * Moves bytes over HTTP(S) with one libcurl easy handle per call. telecharger_texte and
 * telecharger_fichier each fill a Reception with a byte limit and a sink, and transferer
 * configures the handle, runs it and turns its code into a French sentence. The write callback
 * recevoir enforces the limit and feeds the sink; a failing sink leaves its own message in the
 * Reception, which transferer reports ahead of libcurl's text.
 */
#include "maj/telechargement.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "socle/configuration.hpp"

namespace zelmo::maj {
namespace {

using Erreur = std::string;

// Shared between transferer and recevoir through CURLOPT_WRITEDATA: recu counts the bytes accepted
// so far, trop marks a refusal for size, and erreur_ecriture holds the sink's own failure.
struct Reception {
  std::uint64_t recu = 0;
  std::uint64_t maximum = 0;
  bool trop = false;
  std::string erreur_ecriture;
  std::function<bool(const char*, std::size_t)> ecrire;
};

std::size_t recevoir(char* donnees, std::size_t taille, std::size_t nombre, void* contexte) {
  auto* r = static_cast<Reception*>(contexte);
  const std::size_t n = taille * nombre;
  // Checked before writing, so the sink never gets more than maximum bytes: with maximum 100 and
  // 80 already received, a 30-byte chunk is refused whole. Returning 0 instead of n makes libcurl
  // end the transfer with a write error.
  if (r->recu + n > r->maximum) {
    r->trop = true;
    return 0;  // aborts the transfer
  }
  if (!r->ecrire(donnees, n)) return 0;
  r->recu += n;
  return n;
}

Resultat<std::uint64_t, std::string> transferer(const std::string& url, Reception& reception,
                                                const OptionsTransfert& options) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Echec{Erreur("libcurl n'a pas pu être initialisée")};
  char erreur[CURL_ERROR_SIZE] = {};
  const char* protocoles = options.http_permis ? "http,https" : "https";
  const std::string agent = std::string(configuration::produit) + "/" + std::string(configuration::version);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocoles);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocoles);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.delai_connexion_s);
  if (options.delai_total_s > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, options.delai_total_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.vitesse_min_octets_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.duree_vitesse_min_s);
  // Rejects early a response whose announced length exceeds the limit; recevoir still bounds
  // bodies sent with no length or a wrong one.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(reception.maximum));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recevoir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reception);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erreur);
  // The progress callback is only called once NOPROGRESS is cleared, and returning 1 makes libcurl
  // stop with CURLE_ABORTED_BY_CALLBACK. The unary plus turns the captureless lambda into the
  // plain function pointer that the variadic curl_easy_setopt needs.
  if (options.arret) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, options.arret);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION,
                     +[](void* arret, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                       return static_cast<const std::atomic<bool>*>(arret)->load() ? 1 : 0;
                     });
  }
  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return reception.recu;
  // Order matters: a size refusal or a sink failure also surfaces as a libcurl write error, so the
  // Reception's own causes are checked before the generic code.
  if (reception.trop || code == CURLE_FILESIZE_EXCEEDED) return Echec{Erreur("réponse trop volumineuse")};
  if (!reception.erreur_ecriture.empty()) return Echec{reception.erreur_ecriture};
  if (code == CURLE_ABORTED_BY_CALLBACK) return Echec{Erreur("téléchargement interrompu : ZELMO se ferme")};
  std::string cause = erreur[0] ? erreur : curl_easy_strerror(code);
  // FAILONERROR turns any status of 400 or above into this code; the sentence then gives the
  // status, such as 404, instead of libcurl's text.
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long statut = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &statut);
    cause = "le serveur a répondu " + std::to_string(statut);
  }
  return Echec{Erreur("téléchargement impossible (" + url + ") : " + cause)};
}

}  // namespace

void initialiser_transferts() {
  // A function-local static runs curl_global_init once, however many threads reach this line.
  static const bool fait = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)fait;
}

Resultat<std::string, std::string> telecharger_texte(const std::string& url, std::size_t taille_max,
                                                     const OptionsTransfert& options) {
  initialiser_transferts();
  std::string corps;
  Reception r;
  r.maximum = taille_max;
  r.ecrire = [&corps](const char* d, std::size_t n) {
    corps.append(d, n);
    return true;
  };
  auto resultat = transferer(url, r, options);
  if (!resultat) return Echec{resultat.erreur()};
  return corps;
}

Resultat<std::uint64_t, std::string> telecharger_fichier(const std::string& url, int descripteur,
                                                         std::uint64_t taille_max, const OptionsTransfert& options) {
  initialiser_transferts();
  Reception r;
  r.maximum = taille_max;
  r.ecrire = [&r, descripteur](const char* d, std::size_t n) {
    // Loops because write may accept fewer bytes than asked. EINTR repeats the same call, while
    // any other failure or a zero-byte write stores a sentence and stops the transfer.
    while (n > 0) {
      const ssize_t ecrit = ::write(descripteur, d, n);
      if (ecrit < 0 && errno == EINTR) continue;
      if (ecrit <= 0) {
        r.erreur_ecriture = std::string("écriture du paquet impossible : ") + std::strerror(errno);
        return false;
      }
      d += ecrit;
      n -= static_cast<std::size_t>(ecrit);
    }
    return true;
  };
  return transferer(url, r, options);
}

}  // namespace zelmo::maj
