// The vault's cryptographic core: one random content key, sealed under the password and under the
// recovery code; the entries sealed under the content key. Pure functions of their inputs and of
// the random source; every key, derived key and plain text is wiped once used.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "coffre/crypto.hpp"
#include "coffre/format.hpp"
#include "coffre/secret.hpp"

namespace zelmo::coffre {

// The entries: a JSON object whose values are all texts.
using Entrees = nlohmann::json;

// Associated data binding each cipher text to its role: a sealed copy moved to another member, or
// content moved into a key member, fails authentication.
inline constexpr std::string_view etiquette_mot_de_passe = "zelmo-coffre-v1/acces/mot_de_passe";  // 34 bytes
inline constexpr std::string_view etiquette_secours = "zelmo-coffre-v1/acces/secours";            // 29 bytes
inline constexpr std::string_view etiquette_contenu = "zelmo-coffre-v1/contenu";                  // 23 bytes

inline constexpr std::size_t longueur_min_mot_de_passe = 8;  // in characters (Unicode scalar values)
// Crockford's Base32 alphabet: no I, L, O or U.
inline constexpr std::string_view alphabet_secours = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The open vault: both sealed copies of the file, the content key in the clear, the costs in force.
class CoffreOuvert {
 public:
  CoffreOuvert(Acces acces, Cle cle, ParametresDerivation derivation)
      : acces_(std::move(acces)), cle_(std::move(cle)), derivation_(derivation) {}

  const Acces& acces() const { return acces_; }
  const ParametresDerivation& derivation() const { return derivation_; }
  const Cle& cle() const { return cle_; }

  // A complete vault file holding these entries under a new nonce. Fails with Interne, or with
  // TropVolumineux (before anything is built) when the file would be larger than `taille_max`.
  ResultatCoffre<std::string> sceller(const Entrees& entrees, SourceAleatoire& aleatoire,
                                      std::size_t taille_max = taille_max_fichier) const;
  // The same from a writer of the entries' canonical text (coffre/canonique.hpp), which writes
  // exactly `longueur` bytes where they are sealed: no DOM, no copy of the plain text.
  ResultatCoffre<std::string> sceller_ecrit(std::size_t longueur, const std::function<void(char*)>& ecrire,
                                            SourceAleatoire& aleatoire,
                                            std::size_t taille_max = taille_max_fichier) const;
  // The same from a text already canonical.
  ResultatCoffre<std::string> sceller_texte(std::string_view texte, SourceAleatoire& aleatoire,
                                            std::size_t taille_max = taille_max_fichier) const;
  // The size of the file sealing a plain text of `longueur` bytes.
  std::size_t taille_fichier(std::size_t longueur) const;

 private:
  Acces acces_;
  Cle cle_;
  ParametresDerivation derivation_;
};

[[nodiscard]] bool mot_de_passe_assez_long(std::string_view mot_de_passe);

// Argon2id of the secret. Refuses costs out of range (FichierIllisible), checked before any work.
ResultatCoffre<Cle> deriver_cle(std::span<const unsigned char> secret, std::span<const unsigned char> sel,
                                const ParametresDerivation& couts);
ResultatCoffre<CleScellee> sceller_cle(const Cle& cle, std::span<const unsigned char> secret,
                                       std::string_view etiquette, const ParametresDerivation& couts,
                                       SourceAleatoire& aleatoire);
ResultatCoffre<Cle> desceller_cle(const CleScellee& scellee, std::span<const unsigned char> secret,
                                  std::string_view etiquette, const ParametresDerivation& couts);
// The decrypted text of the content, as it was sealed (not read).
ResultatCoffre<TexteClair> dechiffrer_contenu(const Cle& cle, std::string_view nonce_base64,
                                              std::string_view donnees_base64);
// The entries as a DOM (read without nlohmann's parser, see coffre/lecteur_json.hpp).
ResultatCoffre<Entrees> desceller_contenu(const Cle& cle, const ContenuScelle& contenu);
// The entries as their canonical text: the decrypted text itself when it is canonical (checked),
// otherwise read by the reader of any writer's JSON (coffre/lecteur_json.hpp) and written
// canonically. The same entries, the same failures as desceller_contenu.
ResultatCoffre<TexteClair> desceller_texte(const Cle& cle, const ContenuScelle& contenu);
ResultatCoffre<TexteClair> desceller_texte(const Cle& cle, std::string_view nonce_base64,
                                           std::string_view donnees_base64);

// The code as shown: 20 characters of the alphabet in four groups of five, joined by "-".
ResultatCoffre<std::string> tirer_code_secours(SourceAleatoire& aleatoire);
// Drops white space and "-", maps to upper case (full mapping), reads I and L as 1 and O as 0.
OctetsSecrets normaliser_code_secours(std::string_view saisi);

struct CoffreCreeEnMemoire {
  CoffreOuvert coffre;
  std::string code_secours;
};
struct CoffreEtEntrees {
  CoffreOuvert coffre;
  Entrees entrees;
};
struct CoffreEtTexte {
  CoffreOuvert coffre;
  TexteClair texte;  // canonical (see desceller_texte)
};
struct CoffreEtFichier {
  CoffreOuvert coffre;
  std::string fichier;
};

ResultatCoffre<CoffreCreeEnMemoire> creer(std::string_view mot_de_passe, const ParametresDerivation& couts,
                                          SourceAleatoire& aleatoire);
ResultatCoffre<CoffreEtEntrees> ouvrir(std::string_view fichier, std::string_view mot_de_passe);
// As ouvrir, the entries as their canonical text.
ResultatCoffre<CoffreEtTexte> ouvrir_texte(std::string_view fichier, std::string_view mot_de_passe);
// Opens with the recovery code and seals the content key under the new password; the entries as
// their canonical text.
ResultatCoffre<CoffreEtTexte> ouvrir_par_secours(std::string_view fichier, std::string_view code_saisi,
                                                 std::string_view nouveau_mot_de_passe,
                                                 SourceAleatoire& aleatoire);
ResultatCoffre<CoffreEtFichier> changer_mot_de_passe(std::string_view fichier, std::string_view ancien,
                                                     std::string_view nouveau, SourceAleatoire& aleatoire);

// A one-entry vault ("contenu") whose recovery copy nobody can open. TropVolumineux when the file
// would be larger than an exchange file may be.
ResultatCoffre<std::string> proteger_texte(std::string_view texte, std::string_view mot_de_passe,
                                           const ParametresDerivation& couts, SourceAleatoire& aleatoire);
ResultatCoffre<TexteClair> lire_texte_protege(std::string_view fichier, std::string_view mot_de_passe);

}  // namespace zelmo::coffre
