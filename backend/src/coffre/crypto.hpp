// The cryptographic building blocks: Argon2id (RFC 9106, version 0x13), XChaCha20-Poly1305, the
// random source and Base64 (RFC 4648, canonical form only).
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coffre/format.hpp"
#include "coffre/secret.hpp"

namespace zelmo::coffre {

inline constexpr std::size_t taille_sel = 16;
inline constexpr std::size_t taille_nonce = 24;  // XChaCha20's extended nonce
inline constexpr std::size_t taille_tag = 16;

// False when libsodium cannot start (no random source).
bool initialiser_sodium();

// Where salts, nonces, keys and codes come from: the operating system's source in the program,
// a fixed sequence when vectors are made.
class SourceAleatoire {
 public:
  virtual ~SourceAleatoire() = default;
  [[nodiscard]] virtual bool tirer(std::span<unsigned char> sortie) = 0;
};
SourceAleatoire& source_systeme();

// Argon2id version 0x13. One lane with a 16-byte salt goes through libsodium (the fast path of
// every vault this program creates); other lane counts and salt lengths through libargon2.
// `secret` and `donnees_associees` exist for the published vectors; the vault uses neither.
// False when the function refuses its parameters or fails.
[[nodiscard]] bool argon2id(std::span<unsigned char> sortie, std::span<const unsigned char> mot_de_passe,
                            std::span<const unsigned char> sel, const ParametresDerivation& couts,
                            std::span<const unsigned char> secret = {},
                            std::span<const unsigned char> donnees_associees = {});

// XChaCha20-Poly1305 (IETF), the tag after the cipher text. In place: `tampon` holds the plain
// text followed by room for the tag. Decryption checks the tag before anything is written back.
[[nodiscard]] bool chiffrer_sur_place(std::span<unsigned char> tampon, std::size_t longueur_clair,
                                      std::span<const unsigned char> nonce, std::string_view donnees_associees,
                                      const Cle& cle);
[[nodiscard]] bool dechiffrer_sur_place(std::span<unsigned char> tampon, std::span<const unsigned char> nonce,
                                        std::string_view donnees_associees, const Cle& cle);

// Base64 through libsodium: constant time, canonical only. For salts, nonces and sealed keys.
std::string base64(std::span<const unsigned char> octets);
std::optional<OctetsSecrets> depuis_base64(std::string_view texte);

// Base64 for the large `donnees` member, whose bytes are public cipher text: a table-driven
// codec, an order of magnitude faster, equally strict (length a multiple of four, padding only at
// the end, zero trailing bits, nothing outside the alphabet).
std::size_t taille_base64(std::size_t octets);
void base64_rapide(std::span<const unsigned char> octets, std::string& sortie);  // appends
// The same where the bytes lie: `longueur` bytes at the end of the taille_base64(longueur) bytes
// from `sortie`, replaced by their Base64 text (no second buffer).
void base64_sur_place(char* sortie, std::size_t longueur);
template <class Tampon>
bool depuis_base64_rapide(std::string_view texte, Tampon& sortie);
extern template bool depuis_base64_rapide(std::string_view, std::vector<unsigned char>&);
extern template bool depuis_base64_rapide(std::string_view, OctetsSecrets&);
extern template bool depuis_base64_rapide(std::string_view, std::string&);

}  // namespace zelmo::coffre
