// Minisign signatures (Ed25519), checked with libsodium alone: the public key file, the four-line
// signature file, both signature kinds (prehashed "ED" over BLAKE2b-512, legacy "Ed" over the
// bytes), the key identifier and the global signature over the trusted comment.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "socle/resultat.hpp"

namespace zelmo::maj {

struct ClePublique {
  std::array<unsigned char, 8> identifiant{};
  std::array<unsigned char, 32> cle{};
};

struct SignatureMinisign {
  bool prehachee = true;  // "ED": the file's BLAKE2b-512 is signed; "Ed": the file itself
  std::array<unsigned char, 8> identifiant{};
  std::array<unsigned char, 64> signature{};
  std::string commentaire_de_confiance;  // line 3 without its prefix
  std::array<unsigned char, 64> signature_globale{};
};

// The configured key: the Base64 of the whole public-key file (two lines). Surrounding white space
// is ignored; the key line must decode to exactly 42 bytes beginning with "Ed".
Resultat<ClePublique, std::string> lire_cle_publique(std::string_view base64_du_fichier);

// The signature field of a manifest: the signature file's text, or (usually) its Base64. Lines may
// end in CRLF. The untrusted comment is read and ignored.
Resultat<SignatureMinisign, std::string> lire_signature(std::string_view champ);

// Checks both signatures of the file open at `descripteur`, read from its start (pread: the
// descriptor's offset is left alone), at most `taille_max` bytes. On success, the trusted comment.
Resultat<std::string, std::string> verifier_descripteur(const ClePublique& cle, const SignatureMinisign& signature,
                                                        int descripteur, std::uint64_t taille_max);

// The same for bytes in memory.
Resultat<std::string, std::string> verifier(const ClePublique& cle, const SignatureMinisign& signature,
                                            std::string_view octets);

// The signed comment must name exactly the version and the file being installed, as the release
// process writes it: "version:0.3.1 file:zelmo-linux-x86_64" (tokens separated by spaces or tabs, in
// any order, others allowed). Without this binding a validly signed older package could be served
// under a newer version number.
Resultat<Rien, std::string> verifier_commentaire(std::string_view commentaire, std::string_view version,
                                                 std::string_view nom_fichier);

// The key identifier as minisign displays it (a little-endian 64-bit number in hexadecimal).
std::string identifiant_affiche(const std::array<unsigned char, 8>& identifiant);

}  // namespace zelmo::maj
