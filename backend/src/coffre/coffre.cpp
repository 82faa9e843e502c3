/*
 * Seals and unseals a vault: Argon2id turns the password, or the normalised recovery code, into a
 * key that seals one random content key, and that content key seals the entries. Each sealed part
 * carries a role label as associated data. Opening goes parse file → unseal the content key with a
 * secret → decrypt the content → read it either into a DOM (desceller_contenu) or into canonical
 * text (desceller_texte). Every writer ends in sceller_dans_fichier, which checks the size before
 * it builds anything and lays out header, Base64 cipher text and trailer in one buffer.
 */
#include "coffre/coffre.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "coffre/canonique.hpp"
#include "coffre/lecteur_json.hpp"
#include "socle/unicode.hpp"

namespace zelmo::coffre {

namespace {

// A view of the same bytes as unsigned, with no copy, valid only while `texte` is.
std::span<const unsigned char> octets(std::string_view texte) {
  return {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()};
}

// Growing to the capacity first lets the wipe also reach characters past size() that longer
// earlier content may have left in the buffer; the string is then empty.
void effacer_u32(std::u32string& texte) {
  texte.resize(texte.capacity());
  sodium_memzero(texte.data(), texte.size() * sizeof(char32_t));
  texte.clear();
}

// True only for an object whose every member is a string; an empty object passes.
bool est_dictionnaire_de_textes(const Entrees& entrees) {
  if (!entrees.is_object()) return false;
  return std::all_of(entrees.begin(), entrees.end(), [](const Entrees& v) { return v.is_string(); });
}

}  // namespace

// Depth first with an explicit stack: each string goes to the string overload of effacer, arrays
// and objects push their children, and numbers and booleans are left as they are.
void effacer(nlohmann::json& valeur) {
  // Without recursion: a value nested a hundred thousand levels deep must not exhaust the stack.
  std::vector<nlohmann::json*> a_voir{&valeur};
  while (!a_voir.empty()) {
    nlohmann::json* v = a_voir.back();
    a_voir.pop_back();
    if (v->is_string()) {
      effacer(v->get_ref<std::string&>());
    } else if (v->is_structured()) {
      for (auto& enfant : *v) a_voir.push_back(&enfant);
    }
  }
}

// Counts characters, not bytes: eight "é" are 16 bytes and 8 characters, so they pass.
bool mot_de_passe_assez_long(std::string_view mot_de_passe) {
  return unicode::compter_caracteres(mot_de_passe) >= longueur_min_mot_de_passe;
}

ResultatCoffre<Cle> deriver_cle(std::span<const unsigned char> secret, std::span<const unsigned char> sel,
                                const ParametresDerivation& c) {
  // The costs come from the file, so values out of range count as unreadable. Each lane needs at
  // least 8 KiB: with parallelisme 4, memoire_kio must be at least 32. The product is taken in 64
  // bits so that 8 × parallelisme cannot wrap.
  if (c.parallelisme < 1 || c.parallelisme > 16777215 || c.iterations < 1 || c.memoire_kio < 8 ||
      std::uint64_t{c.memoire_kio} < 8 * std::uint64_t{c.parallelisme})
    return echec(TypeErreur::FichierIllisible);
  Cle cle;
  if (!argon2id({cle.data(), cle.size()}, secret, sel, c)) return echec(TypeErreur::FichierIllisible);
  return cle;
}

ResultatCoffre<CleScellee> sceller_cle(const Cle& cle, std::span<const unsigned char> secret,
                                       std::string_view etiquette, const ParametresDerivation& couts,
                                       SourceAleatoire& aleatoire) {
  // A fresh salt and nonce for every seal: the same key sealed twice under the same secret gives
  // two unrelated copies.
  unsigned char sel[taille_sel];
  unsigned char nonce[taille_nonce];
  if (!aleatoire.tirer(sel) || !aleatoire.tirer(nonce)) return echec(TypeErreur::Interne);
  auto cle_de_cle = deriver_cle(secret, sel, couts);
  if (!cle_de_cle) return echec(TypeErreur::Interne);
  // The key followed by room for the tag that chiffrer_sur_place writes after the taille_cle plain
  // bytes.
  OctetsSecrets tampon(cle.data(), cle.data() + taille_cle);
  tampon.resize(taille_cle + taille_tag);
  if (!chiffrer_sur_place(tampon, taille_cle, nonce, etiquette, *cle_de_cle)) return echec(TypeErreur::Interne);
  return CleScellee{base64(sel), base64(nonce), base64(tampon)};
}

ResultatCoffre<Cle> desceller_cle(const CleScellee& scellee, std::span<const unsigned char> secret,
                                  std::string_view etiquette, const ParametresDerivation& couts) {
  // The salt's length is not checked here: whatever it decodes to goes to the derivation. The
  // nonce must have exactly taille_nonce bytes.
  auto sel = depuis_base64(scellee.sel);
  if (!sel) return echec(TypeErreur::FichierIllisible);
  auto nonce = depuis_base64(scellee.nonce);
  if (!nonce || nonce->size() != taille_nonce) return echec(TypeErreur::FichierIllisible);
  auto tampon = depuis_base64(scellee.cle);
  if (!tampon) return echec(TypeErreur::FichierIllisible);
  auto cle_de_cle = deriver_cle(secret, *sel, couts);
  // Passes on the derivation's own error, so costs out of range read as FichierIllisible and not
  // as a wrong secret.
  if (!cle_de_cle) return Echec{cle_de_cle.erreur()};
  // A wrong secret, a wrong label or a damaged copy all fail authentication alike, and all answer
  // AccesRefuse.
  if (!dechiffrer_sur_place(*tampon, *nonce, etiquette, *cle_de_cle)) return echec(TypeErreur::AccesRefuse);
  // The buffer still holds the tag after decryption, so a well-formed copy is exactly key plus
  // tag; any other length is unreadable.
  if (tampon->size() != taille_cle + taille_tag) return echec(TypeErreur::FichierIllisible);
  Cle cle;
  std::memcpy(cle.data(), tampon->data(), taille_cle);
  return cle;
}

ResultatCoffre<TexteClair> dechiffrer_contenu(const Cle& cle, std::string_view nonce_base64,
                                              std::string_view donnees_base64) {
  auto nonce = depuis_base64(nonce_base64);
  if (!nonce || nonce->size() != taille_nonce) return echec(TypeErreur::FichierIllisible);
  TexteClair clair;
  std::string& t = clair.texte();
  // Decoded straight into the string of the TexteClair, so the plain text lives only in a
  // container that wipes it.
  if (!depuis_base64_rapide(donnees_base64, t)) return echec(TypeErreur::FichierIllisible);
  // The key is already proven right: a failure here is damage, not a wrong secret.
  if (!dechiffrer_sur_place({reinterpret_cast<unsigned char*>(t.data()), t.size()}, *nonce, etiquette_contenu, cle))
    return echec(TypeErreur::FichierIllisible);
  // Decryption leaves the tag in place after the plain text; dropping it leaves exactly the sealed
  // text.
  t.resize(t.size() - taille_tag);
  return clair;
}

ResultatCoffre<Entrees> desceller_contenu(const Cle& cle, const ContenuScelle& contenu) {
  auto clair = dechiffrer_contenu(cle, contenu.nonce, contenu.donnees);
  if (!clair) return Echec{clair.erreur()};
  // Any failure of the reader is FichierIllisible: the key was right, so the text itself is at
  // fault.
  auto lu = lire_dictionnaire(clair->texte());
  if (!lu) return echec(TypeErreur::FichierIllisible);
  Entrees entrees = Entrees::object();
  auto& objet = entrees.get_ref<Entrees::object_t&>();
  // Each text copied once into a buffer of its exact size: nothing grows and leaves a copy.
  for (const auto& [nom, valeur] : *lu)
    objet.emplace(std::string(nom.data(), nom.size()), std::string(valeur.data(), valeur.size()));
  return entrees;
}

ResultatCoffre<TexteClair> desceller_texte(const Cle& cle, const ContenuScelle& contenu) {
  return desceller_texte(cle, contenu.nonce, contenu.donnees);
}

ResultatCoffre<TexteClair> desceller_texte(const Cle& cle, std::string_view nonce_base64,
                                           std::string_view donnees_base64) {
  auto clair = dechiffrer_contenu(cle, nonce_base64, donnees_base64);
  if (!clair) return Echec{clair.erreur()};
  // What this program writes is canonical and goes out as it is.
  if (est_canonique(clair->texte())) return std::move(*clair);
  // Another writer's text (blanks, another order, other escapes): read, then written canonically.
  // Anything but one object of texts (nesting of any depth included) is refused here.
  auto lu = lire_dictionnaire(clair->texte());
  if (!lu) return echec(TypeErreur::FichierIllisible);
  // Rewritten canonically from what the reader kept, so both paths hand out the same bytes for the
  // same entries.
  return texte_canonique(*lu);
}

namespace {

// Lays the whole file out in one buffer: the plain text is written at the end of the space its
// Base64 text will take, encrypted there, then turned into Base64 over itself. No second buffer,
// and no plain text left behind: the encryption overwrites it where it lies.
template <class Ecrire>
ResultatCoffre<std::string> sceller_dans_fichier(const CoffreOuvert& coffre, std::size_t longueur, Ecrire&& ecrire,
                                                 SourceAleatoire& aleatoire, std::size_t taille_max) {
  // Refused before anything is built: a file its readers would refuse is never written.
  if (coffre.taille_fichier(longueur) > taille_max) return echec(TypeErreur::TropVolumineux);
  // The nonce is drawn before the header is built because the header carries its Base64 form; the
  // same nonce encrypts below.
  unsigned char nonce[taille_nonce];
  if (!aleatoire.tirer(nonce)) return echec(TypeErreur::Interne);
  // If taille_base64 gives 160 for 120 sealed bytes, the plain text starts 40 bytes into the zone
  // and its Base64 ends exactly where the trailer begins.
  const std::size_t scelle = longueur + taille_tag;
  const std::size_t base64_scelle = taille_base64(scelle);
  std::string fichier;
  std::size_t debut = 0;
  try {
    const std::string entete = debut_fichier(coffre.derivation(), coffre.acces(), base64(nonce));
    debut = entete.size();
    // The buffer is sized once to the final file, so no later reallocation can leave a copy of
    // plain or cipher text in freed memory.
    fichier.resize(debut + base64_scelle + fin_fichier.size());
    std::memcpy(fichier.data(), entete.data(), debut);
  } catch (...) {
    return echec(TypeErreur::Interne);
  }
  char* zone = fichier.data() + debut;
  auto* clair = reinterpret_cast<unsigned char*>(zone + base64_scelle - scelle);
  try {
    // The writer must put exactly `longueur` bytes at `clair`; if it throws, whatever it wrote is
    // wiped before the failure is returned.
    ecrire(reinterpret_cast<char*>(clair));
  } catch (...) {
    sodium_memzero(clair, longueur);
    return echec(TypeErreur::Interne);
  }
  // Encrypts the `longueur` plain bytes in place and writes the tag into the taille_tag bytes
  // after them, which is how the plain text is overwritten.
  if (!chiffrer_sur_place({clair, scelle}, longueur, nonce, etiquette_contenu, coffre.cle())) {
    sodium_memzero(clair, longueur);
    return echec(TypeErreur::Interne);
  }
  // Turns the sealed bytes into Base64 over the zone itself, from its tail to its start.
  base64_sur_place(zone, scelle);
  std::memcpy(zone + base64_scelle, fin_fichier.data(), fin_fichier.size());
  return fichier;
}

}  // namespace

std::size_t CoffreOuvert::taille_fichier(std::size_t longueur) const {
  // The header's length depends on the costs' digits only: every other member has a fixed length.
  const std::string entete = debut_fichier(derivation_, acces_, std::string(taille_base64(taille_nonce), 'A'));
  // Guards the sum and the Base64 growth against wrapping: a huge length gives the largest size_t,
  // which every taille_max refuses.
  if (longueur > std::numeric_limits<std::size_t>::max() / 2) return std::numeric_limits<std::size_t>::max();
  return entete.size() + taille_base64(longueur + taille_tag) + fin_fichier.size();
}

ResultatCoffre<std::string> CoffreOuvert::sceller(const Entrees& entrees, SourceAleatoire& aleatoire,
                                                  std::size_t taille_max) const {
  // Only a dictionary of texts may be sealed; anything else is the caller's error (Interne), not
  // the file's.
  if (!est_dictionnaire_de_textes(entrees)) return echec(TypeErreur::Interne);
  // Compact, members in ascending byte order (the map's order), the writer's escapes.
  const auto longueur = longueur_canonique(entrees);
  // Nothing when a value cannot be written canonically (invalid UTF-8), see longueur_canonique.
  if (!longueur) return echec(TypeErreur::Interne);
  return sceller_dans_fichier(
      *this, *longueur, [&](char* sortie) { ecrire_canonique(entrees, sortie); }, aleatoire, taille_max);
}

ResultatCoffre<std::string> CoffreOuvert::sceller_ecrit(std::size_t longueur, const std::function<void(char*)>& ecrire,
                                                        SourceAleatoire& aleatoire, std::size_t taille_max) const {
  return sceller_dans_fichier(*this, longueur, ecrire, aleatoire, taille_max);
}

ResultatCoffre<std::string> CoffreOuvert::sceller_texte(std::string_view texte, SourceAleatoire& aleatoire,
                                                        std::size_t taille_max) const {
  // The text is sealed as given; nothing checks here that it is canonical.
  return sceller_dans_fichier(
      *this, texte.size(), [&](char* sortie) { std::memcpy(sortie, texte.data(), texte.size()); }, aleatoire,
      taille_max);
}

ResultatCoffre<std::string> tirer_code_secours(SourceAleatoire& aleatoire) {
  // 20 random bytes give 20 characters. A dash before indexes 5, 10 and 15 makes 23 characters, as
  // in "ABCDE-FGHJK-MNPQR-STVWX".
  OctetsSecrets tirage(20);
  if (!aleatoire.tirer(tirage)) return echec(TypeErreur::Interne);
  std::string code;
  code.reserve(23);
  for (std::size_t i = 0; i < tirage.size(); ++i) {
    if (i > 0 && i % 5 == 0) code.push_back('-');
    // 256 is a multiple of 32: the low five bits make every character equally likely.
    code.push_back(alphabet_secours[tirage[i] & 0x1F]);
  }
  return code;
}

// The same normalisation is applied when a code is sealed (creer) and when one is typed
// (ouvrir_par_secours), so "abcde fghjk-mnpqr stvwx" opens the copy sealed under
// "ABCDEFGHJKMNPQRSTVWX".
OctetsSecrets normaliser_code_secours(std::string_view saisi) {
  std::u32string lu = unicode::vers_utf32(saisi);
  std::u32string garde;
  garde.reserve(lu.size());
  for (char32_t c : lu)
    if (c != U'-' && !unicode::est_espace(c)) garde.push_back(c);
  std::u32string haut = unicode::majuscules(garde);
  // Applied after the upper-case mapping, so lower-case i, l and o are read as 1 and 0 as well.
  for (char32_t& c : haut) {
    if (c == U'I' || c == U'L') c = U'1';
    else if (c == U'O') c = U'0';
  }
  std::string utf8 = unicode::vers_utf8(haut);
  OctetsSecrets resultat(utf8.begin(), utf8.end());
  // Every intermediate form of the code is wiped; only the returned bytes remain.
  effacer(utf8);
  effacer_u32(lu);
  effacer_u32(garde);
  effacer_u32(haut);
  return resultat;
}

ResultatCoffre<CoffreCreeEnMemoire> creer(std::string_view mot_de_passe, const ParametresDerivation& couts,
                                          SourceAleatoire& aleatoire) {
  // Checked first, before any random draw or costly derivation.
  if (!mot_de_passe_assez_long(mot_de_passe)) return echec(TypeErreur::MotDePasseTropCourt);
  Cle cle;
  if (!aleatoire.tirer({cle.data(), cle.size()})) return echec(TypeErreur::Interne);
  auto code = tirer_code_secours(aleatoire);
  if (!code) return Echec{code.erreur()};
  // Both copies seal the same content key under the same costs, each with its own label, salt and
  // nonce.
  auto copie_mdp = sceller_cle(cle, octets(mot_de_passe), etiquette_mot_de_passe, couts, aleatoire);
  if (!copie_mdp) return Echec{copie_mdp.erreur()};
  const OctetsSecrets normalise = normaliser_code_secours(*code);
  auto copie_secours = sceller_cle(cle, normalise, etiquette_secours, couts, aleatoire);
  if (!copie_secours) return Echec{copie_secours.erreur()};
  // The code goes back in the clear so that it can be shown once; only its sealed copy stays in
  // the vault.
  return CoffreCreeEnMemoire{CoffreOuvert(Acces{std::move(*copie_mdp), std::move(*copie_secours)}, std::move(cle), couts),
                             std::move(*code)};
}

ResultatCoffre<CoffreEtEntrees> ouvrir(std::string_view fichier, std::string_view mot_de_passe) {
  // Reads the file into its parts; the content is then decrypted into a DOM.
  auto lu = analyser(fichier);
  if (!lu) return Echec{lu.erreur()};
  auto cle = desceller_cle(lu->acces.mot_de_passe, octets(mot_de_passe), etiquette_mot_de_passe, lu->derivation);
  if (!cle) return Echec{cle.erreur()};
  auto entrees = desceller_contenu(*cle, lu->contenu);
  if (!entrees) return Echec{entrees.erreur()};
  return CoffreEtEntrees{CoffreOuvert(std::move(lu->acces), std::move(*cle), lu->derivation), std::move(*entrees)};
}

ResultatCoffre<CoffreEtTexte> ouvrir_texte(std::string_view fichier, std::string_view mot_de_passe) {
  // The content's Base64 is taken from `fichier` itself through lu->donnees, not copied, so
  // `fichier` must outlive these calls.
  auto lu = analyser_sans_copie(fichier);
  if (!lu) return Echec{lu.erreur()};
  Fichier& f = lu->fichier;
  auto cle = desceller_cle(f.acces.mot_de_passe, octets(mot_de_passe), etiquette_mot_de_passe, f.derivation);
  if (!cle) return Echec{cle.erreur()};
  auto texte = desceller_texte(*cle, f.contenu.nonce, lu->donnees(fichier));
  if (!texte) return Echec{texte.erreur()};
  return CoffreEtTexte{CoffreOuvert(std::move(f.acces), std::move(*cle), f.derivation), std::move(*texte)};
}

ResultatCoffre<CoffreEtTexte> ouvrir_par_secours(std::string_view fichier, std::string_view code_saisi,
                                                 std::string_view nouveau_mot_de_passe, SourceAleatoire& aleatoire) {
  // Before anything is read or derived.
  if (!mot_de_passe_assez_long(nouveau_mot_de_passe)) return echec(TypeErreur::MotDePasseTropCourt);
  auto lu = analyser_sans_copie(fichier);
  if (!lu) return Echec{lu.erreur()};
  Fichier& f = lu->fichier;
  const OctetsSecrets code = normaliser_code_secours(code_saisi);
  // Only the recovery copy is tried; a wrong code answers AccesRefuse from desceller_cle.
  auto cle = desceller_cle(f.acces.secours, code, etiquette_secours, f.derivation);
  if (!cle) return Echec{cle.erreur()};
  // The content is decrypted before the new password copy is sealed, so a damaged content leaves
  // no new copy behind.
  auto texte = desceller_texte(*cle, f.contenu.nonce, lu->donnees(fichier));
  if (!texte) return Echec{texte.erreur()};
  auto copie_mdp = sceller_cle(*cle, octets(nouveau_mot_de_passe), etiquette_mot_de_passe, f.derivation, aleatoire);
  if (!copie_mdp) return Echec{copie_mdp.erreur()};
  // The recovery copy is kept as it is, so the same code still opens the vault.
  Acces acces{std::move(*copie_mdp), std::move(f.acces.secours)};
  return CoffreEtTexte{CoffreOuvert(std::move(acces), std::move(*cle), f.derivation), std::move(*texte)};
}

ResultatCoffre<CoffreEtFichier> changer_mot_de_passe(std::string_view fichier, std::string_view ancien,
                                                     std::string_view nouveau, SourceAleatoire& aleatoire) {
  if (!mot_de_passe_assez_long(nouveau)) return echec(TypeErreur::MotDePasseTropCourt);
  // The entries travel as their canonical text, never as a DOM.
  auto ouvert = ouvrir_texte(fichier, ancien);
  if (!ouvert) return Echec{ouvert.erreur()};
  const CoffreOuvert& actuel = ouvert->coffre;
  auto copie_mdp = sceller_cle(actuel.cle(), octets(nouveau), etiquette_mot_de_passe, actuel.derivation(), aleatoire);
  if (!copie_mdp) return Echec{copie_mdp.erreur()};
  Cle cle;
  // A separate copy of the key, because `actuel` is const and keeps its own until `ouvert` is
  // released.
  std::memcpy(cle.data(), actuel.cle().data(), taille_cle);
  CoffreOuvert nouveau_coffre(Acces{std::move(*copie_mdp), actuel.acces().secours}, std::move(cle),
                              actuel.derivation());
  // The same key and the same canonical text, sealed again under a new nonce with the default size
  // limit.
  auto octets_fichier = nouveau_coffre.sceller_texte(ouvert->texte.texte(), aleatoire);
  if (!octets_fichier) return Echec{octets_fichier.erreur()};
  return CoffreEtFichier{std::move(nouveau_coffre), std::move(*octets_fichier)};
}

ResultatCoffre<std::string> proteger_texte(std::string_view texte, std::string_view mot_de_passe,
                                           const ParametresDerivation& couts, SourceAleatoire& aleatoire) {
  auto cree = creer(mot_de_passe, couts, aleatoire);
  if (!cree) return Echec{cree.erreur()};
  // The code is wiped right away: nothing can ever rebuild the secret of the recovery copy.
  effacer(cree->code_secours);  // never shown nor kept: nobody can open the recovery copy
  if (!unicode::utf8_valide(texte)) return echec(TypeErreur::Interne);
  // {"contenu":"…"}, written where it is sealed.
  const std::size_t echappe = *detail::longueur_echappee(texte);
  constexpr std::string_view avant = "{\"contenu\":\"";
  constexpr std::string_view apres = "\"}";
  return cree->coffre.sceller_ecrit(
      avant.size() + echappe + apres.size(),
      [&](char* sortie) {
        std::memcpy(sortie, avant.data(), avant.size());
        char* fin = detail::ecrire_echappe(texte, sortie + avant.size());
        std::memcpy(fin, apres.data(), apres.size());
      },
      aleatoire, taille_max_fichier_echange);
}

ResultatCoffre<TexteClair> lire_texte_protege(std::string_view fichier, std::string_view mot_de_passe) {
  auto lu = analyser_sans_copie(fichier);
  if (!lu) return Echec{lu.erreur()};
  Fichier& f = lu->fichier;
  auto cle = desceller_cle(f.acces.mot_de_passe, octets(mot_de_passe), etiquette_mot_de_passe, f.derivation);
  if (!cle) return Echec{cle.erreur()};
  // Only the password copy is tried; the content is read without first checking that it is
  // canonical.
  auto clair = dechiffrer_contenu(*cle, f.contenu.nonce, lu->donnees(fichier));
  if (!clair) return Echec{clair.erreur()};
  // The sender knows the password: the text is outside input, read by the bounded reader.
  auto entrees = lire_dictionnaire(clair->texte());
  if (!entrees) return echec(TypeErreur::FichierIllisible);
  // Only the member "contenu" counts; any other member is ignored, and its absence makes the file
  // unreadable.
  auto it = entrees->find(std::string_view("contenu"));
  if (it == entrees->end()) return echec(TypeErreur::FichierIllisible);
  return TexteClair(std::string(it->second.data(), it->second.size()));
}

}  // namespace zelmo::coffre
