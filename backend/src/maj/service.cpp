/*
 * Runs the update cycle. verifier fetches and parses the manifest, compares versions, and records
 * the newer release under a numbered handle. telecharger downloads that release into a temporary
 * file beside the program and verifies it on disk; installer verifies it again and renames it over
 * the program. Both steps take the handle from the latest check, so a check that finds another
 * release makes older handles useless. mutex_ guards the found release and the kept package, and
 * installation_ keeps download and installation from overlapping.
 */
#include "maj/service.hpp"

#include <glib.h>

#include "maj/manifeste.hpp"
#include "maj/minisign.hpp"

namespace zelmo::maj {
namespace {

using Erreur = std::string;

}  // namespace

Transport transport_reseau(OptionsTransfert options) {
  initialiser_transferts();
  // A manifest is small: a check never waits more than a minute, whatever the line.
  OptionsTransfert options_manifeste = options;
  // When the caller set no total delay (0), only the manifest reader gets the 60-second cap.
  // Package downloads keep the caller's options unchanged.
  if (options_manifeste.delai_total_s == 0) options_manifeste.delai_total_s = 60;
  return Transport{
      [options_manifeste](const std::string& url, std::size_t taille_max) {
        return telecharger_texte(url, taille_max, options_manifeste);
      },
      [options](const std::string& url, int fd, std::uint64_t taille_max) {
        return telecharger_fichier(url, fd, taille_max, options);
      },
  };
}

std::optional<std::string> nom_fichier_url(const std::string& url, bool http_permis) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (!uri) return std::nullopt;
  std::optional<std::string> nom;
  const char* schema = g_uri_get_scheme(uri);
  const char* hote = g_uri_get_host(uri);
  const bool permis = schema && (g_ascii_strcasecmp(schema, "https") == 0 ||
                                 (http_permis && g_ascii_strcasecmp(schema, "http") == 0));
  if (permis && hote && *hote && !g_uri_get_userinfo(uri)) {
    const std::string chemin = g_uri_get_path(uri);
    const auto barre = chemin.rfind('/');
    const std::string segment = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
    if (char* decode = g_uri_unescape_string(segment.c_str(), "/")) {
      if (*decode && std::string_view(decode) != "." && std::string_view(decode) != "..") nom = decode;
      g_free(decode);
    }
  }
  g_uri_unref(uri);
  return nom;
}

namespace {
OptionsTransfert options_de(const ReglagesMiseAJour& reglages, const std::atomic<bool>* arret) {
  OptionsTransfert options;
  options.http_permis = reglages.http_permis;
  options.arret = arret;
  return options;
}
}  // namespace

// The transport options point at this object's arret_, so network transfers can see a stop request
// for as long as the service exists.
ServiceMiseAJour::ServiceMiseAJour(ReglagesMiseAJour reglages)
    : ServiceMiseAJour(reglages, transport_reseau(options_de(reglages, &arret_))) {}

ServiceMiseAJour::ServiceMiseAJour(ReglagesMiseAJour reglages, Transport transport, SondeInscriptible inscriptible)
    : reglages_(std::move(reglages)), transport_(std::move(transport)), inscriptible_(std::move(inscriptible)) {}

ServiceMiseAJour::~ServiceMiseAJour() = default;  // a package downloaded and never installed is removed

Resultat<std::optional<MiseAJourDisponible>, std::string> ServiceMiseAJour::verifier() {
  auto texte = transport_.lire_texte(reglages_.adresse_manifeste, taille_max_manifeste);
  if (!texte) return Echec{texte.erreur()};
  auto manifeste = lire_manifeste(*texte);
  if (!manifeste) return Echec{manifeste.erreur()};
  const auto courante = lire_version(reglages_.version_courante);
  if (!courante) return Echec{Erreur("version du programme illisible : " + reglages_.version_courante)};
  // A manifest version equal to or older than the running one gives an empty optional, not an
  // error.
  if (comparer(manifeste->version_lue, *courante) <= 0) return std::optional<MiseAJourDisponible>{};

  const auto paquet = manifeste->plateformes.find(reglages_.plateforme);
  if (paquet == manifeste->plateformes.end())
    return Echec{Erreur("le manifeste ne propose aucun paquet pour " + reglages_.plateforme)};
  const auto nom = nom_fichier_url(paquet->second.url, reglages_.http_permis);
  if (!nom) return Echec{Erreur("adresse du paquet refusée : " + paquet->second.url)};
  // A signature that cannot even be read makes the manifest unusable: say so now, not after a download.
  if (auto s = lire_signature(paquet->second.signature); !s) return Echec{s.erreur()};

  MiseAJourDisponible disponible;
  {
    std::lock_guard verrou(mutex_);
    // The same release checked again keeps its handle: a download under way stays valid.
    const bool meme = trouvee_ && trouvee_->version == manifeste->version && trouvee_->url == paquet->second.url &&
                      trouvee_->signature == paquet->second.signature;
    // A new version, or the same version with another url or signature, gets a fresh handle. The
    // earlier handle then fails in trouvee, and a package kept under it is no longer accepted.
    if (!meme)
      trouvee_ = Trouvee{std::to_string(++compteur_), manifeste->version, paquet->second.url, *nom,
                         paquet->second.signature};
    disponible.poignee = trouvee_->poignee;
  }
  disponible.version = manifeste->version;
  disponible.notes = manifeste->notes;
  disponible.date = manifeste->date;
  // installable only informs the caller; telecharger examines the location again before writing
  // anything.
  disponible.installable = examiner_emplacement(reglages_.programme, inscriptible_) == Emplacement::Inscriptible;
  return std::optional<MiseAJourDisponible>{std::move(disponible)};
}

// A copy is returned, so callers can keep using it after the lock is released, even if a new check
// replaces trouvee_.
Resultat<ServiceMiseAJour::Trouvee, std::string> ServiceMiseAJour::trouvee(const std::string& poignee) {
  std::lock_guard verrou(mutex_);
  if (!trouvee_ || trouvee_->poignee != poignee)
    return Echec{Erreur("cette mise à jour n'est plus celle de la dernière vérification")};
  return *trouvee_;
}

// The order is: key, signature text, both signatures over the file as read through pread, binding
// of the signed comment to this release's version and file name, then the ELF check. The signature
// is parsed from the stored text on each call.
Resultat<std::string, std::string> ServiceMiseAJour::verifier_paquet(const Trouvee& t, int descripteur) {
  auto cle = lire_cle_publique(reglages_.cle_publique);
  if (!cle) return Echec{cle.erreur()};
  auto signature = lire_signature(t.signature);
  if (!signature) return Echec{signature.erreur()};
  auto commentaire = verifier_descripteur(*cle, *signature, descripteur, taille_max_paquet);
  if (!commentaire) return Echec{commentaire.erreur()};
  if (auto lie = verifier_commentaire(*commentaire, t.version, t.nom_fichier); !lie) return Echec{lie.erreur()};
  if (auto programme = verifier_programme(descripteur); !programme) return Echec{programme.erreur()};
  return *commentaire;
}

Resultat<Rien, std::string> ServiceMiseAJour::telecharger(const std::string& poignee) {
  // installation_ is held for the whole download, so no two downloads, or a download and an
  // install, run at once. mutex_ is held only briefly, so verifier can still run meanwhile.
  std::lock_guard une_seule(installation_);
  auto t = trouvee(poignee);
  if (!t) return Echec{t.erreur()};
  if (examiner_emplacement(reglages_.programme, inscriptible_) != Emplacement::Inscriptible)
    return Echec{Erreur(refus_emplacement_systeme)};
  {
    std::lock_guard verrou(mutex_);
    // A package already kept for this handle means there is nothing to do. Any other kept package
    // is released, and its destructor removes its file.
    if (telecharge_ && poignee_telechargee_ == poignee) return Rien{};
    telecharge_.reset();
  }
  auto paquet = PaquetProvisoire::creer(reglages_.programme);
  if (!paquet) return Echec{paquet.erreur()};
  // On any failure from here on, paquet is destroyed without being kept, and its file is removed.
  if (auto recu = transport_.lire_fichier(t->url, paquet->descripteur(), taille_max_paquet); !recu)
    return Echec{recu.erreur()};
  if (auto fin = paquet->terminer_ecriture(); !fin) return Echec{fin.erreur()};
  // Verified as it lies on disk, the bytes that will be installed.
  if (auto v = verifier_paquet(*t, paquet->descripteur()); !v) return Echec{v.erreur()};
  std::lock_guard verrou(mutex_);
  // Only a package that passed verification is kept.
  telecharge_.emplace(std::move(*paquet));
  poignee_telechargee_ = poignee;
  return Rien{};
}

Resultat<Rien, std::string> ServiceMiseAJour::installer(const std::string& poignee) {
  std::lock_guard une_seule(installation_);
  auto t = trouvee(poignee);
  if (!t) return Echec{t.erreur()};
  std::optional<PaquetProvisoire> paquet;
  {
    std::lock_guard verrou(mutex_);
    if (!telecharge_ || poignee_telechargee_ != poignee)
      return Echec{Erreur("le paquet de cette mise à jour n'a pas été téléchargé")};
    // The package leaves telecharge_ before the second verification. If verification or
    // installation fails, it is destroyed, its file is removed, and a new download is needed.
    paquet.emplace(std::move(*telecharge_));
    telecharge_.reset();
  }
  // Checked once more just before the rename (the file waited beside the program meanwhile).
  if (auto v = verifier_paquet(*t, paquet->descripteur()); !v) return Echec{v.erreur()};
  if (auto fait = paquet->installer(reglages_.programme); !fait) return Echec{fait.erreur()};
  return Rien{};
}

// Each step takes installation_ on its own, so another command may run in between. installer then
// fails unless the handle still has its downloaded package.
Resultat<Rien, std::string> ServiceMiseAJour::telecharger_installer(const std::string& poignee) {
  if (auto t = telecharger(poignee); !t) return t;
  return installer(poignee);
}

}  // namespace zelmo::maj
