/*
 * Parses minisign public keys and signatures and checks them with libsodium. The key and signature
 * arrive as Base64 of the whole file (a signature may also be plain text); they are split into
 * lines, and each binary line is decoded to an exact size and sliced into algorithm, key id and
 * signature bytes. verifier_avec streams the input through a reader callback, hashing it or
 * buffering it according to the algorithm. It checks the signature, then the global signature over
 * signature plus trusted comment, and returns the comment. verifier_commentaire then binds that
 * comment to the expected version and file name.
 */
#include "maj/minisign.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace zelmo::maj {
namespace {

constexpr std::string_view prefixe_non_authentifie = "untrusted comment:";
constexpr std::string_view prefixe_confiance = "trusted comment: ";
// 2 + 8 + 32 = 42. The copy offsets 2 and 10 in lire_cle_publique follow from this layout.
constexpr std::size_t taille_ligne_cle = 42;        // "Ed" | key id | Ed25519 public key
// 2 + 8 + 64 = 74. The signature bytes start at offset 10.
constexpr std::size_t taille_ligne_signature = 74;  // algorithm | key id | signature
// This is also the output buffer size of base64_texte. sodium_base642bin reports an error when its
// output does not fit, so a larger decoded file is refused, not truncated.
constexpr std::size_t taille_max_texte = 4096;      // a signature or key file is a few hundred bytes

// The function-local static runs sodium_init once, even when several threads call this. A failure
// is remembered, and every later call returns false.
bool initialiser() {
  static const bool pret = sodium_init() >= 0;
  return pret;
}

// Only ASCII space, tab, CR and LF are trimmed, and only at the two ends.
std::string_view rogner(std::string_view s) {
  const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blanc(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanc(s.back())) s.remove_suffix(1);
  return s;
}

// Strict Base64 (standard alphabet, padded, nothing ignored) of exactly `attendu` bytes.
std::optional<std::vector<unsigned char>> base64_exact(std::string_view texte, std::size_t attendu) {
  // An overlong input either fills the spare byte and fails the length check, or overflows the
  // buffer and fails the decode; both cases give nullopt.
  std::vector<unsigned char> octets(attendu + 1);
  std::size_t longueur = 0;
  const char* fin = nullptr;
  // The ignore argument is nullptr, so any whitespace or foreign character stops decoding. fin
  // must then reach the end of the input, which refuses trailing bytes that sodium would otherwise
  // leave unread.
  if (sodium_base642bin(octets.data(), octets.size(), texte.data(), texte.size(), nullptr, &longueur, &fin,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fin != texte.data() + texte.size() || longueur != attendu)
    return std::nullopt;
  octets.resize(attendu);
  return octets;
}

// Any length up to `maximum`.
std::optional<std::string> base64_texte(std::string_view texte, std::size_t maximum) {
  // The buffer is sized to the maximum and then shrunk to the decoded length.
  std::string octets(maximum, '\0');
  std::size_t longueur = 0;
  const char* fin = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(octets.data()), octets.size(), texte.data(), texte.size(),
                        nullptr, &longueur, &fin, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fin != texte.data() + texte.size())
    return std::nullopt;
  octets.resize(longueur);
  return octets;
}

// Lines split on LF, a CR before it dropped, one final empty line (the file's last LF) dropped.
std::vector<std::string_view> lignes(std::string_view texte) {
  std::vector<std::string_view> resultat;
  std::size_t debut = 0;
  // The loop runs while debut <= size, so a text ending in LF yields a last empty line, which is
  // dropped below. "a\nb\n" gives ["a","b"], "a\n\n" gives ["a",""], and "" gives no lines.
  while (debut <= texte.size()) {
    auto pos = texte.find('\n', debut);
    if (pos == std::string_view::npos) pos = texte.size();
    auto ligne = texte.substr(debut, pos - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    resultat.push_back(ligne);
    debut = pos + 1;
  }
  // Only one trailing empty line is dropped, so extra blank lines at the end upset the exact line
  // counts that callers check.
  if (!resultat.empty() && resultat.back().empty()) resultat.pop_back();
  return resultat;
}

using Erreur = std::string;

}  // namespace

// Bytes are printed from last to first, so the id reads as a little-endian number. With
// identifiant[0] = 0x01 and all other bytes zero, the text is "0000000000000001", trimmed to "1".
std::string identifiant_affiche(const std::array<unsigned char, 8>& identifiant) {
  std::string texte;
  char chiffres[3];
  for (std::size_t i = identifiant.size(); i-- > 0;) {
    std::snprintf(chiffres, sizeof chiffres, "%02X", identifiant[i]);
    texte += chiffres;
  }
  // minisign prints the id as a plain hexadecimal number, without leading zeros.
  const auto premier = texte.find_first_not_of('0');
  // An id whose bytes are all zero is shown as "0" rather than an empty string.
  return premier == std::string::npos ? "0" : texte.substr(premier);
}

// There are two layers of Base64: the configured value decodes to the two-line key file, whose
// second line is itself the Base64 of the 42-byte key record.
Resultat<ClePublique, std::string> lire_cle_publique(std::string_view base64_du_fichier) {
  if (!initialiser()) return Echec{Erreur("libsodium n'a pas pu être initialisée")};
  const auto fichier = base64_texte(rogner(base64_du_fichier), taille_max_texte);
  if (!fichier) return Echec{Erreur("clé publique illisible : Base64 invalide")};
  const auto l = lignes(*fichier);
  // Exactly two lines are required, so a blank third line, or a second blank line after the final
  // LF, is refused.
  if (l.size() != 2 || !l[0].starts_with(prefixe_non_authentifie))
    return Echec{Erreur("clé publique illisible : deux lignes attendues, un commentaire puis la clé")};
  const auto octets = base64_exact(l[1], taille_ligne_cle);
  if (!octets) return Echec{Erreur("clé publique illisible : la ligne de clé ne fait pas 42 octets")};
  // Byte offsets: 0-1 hold the algorithm, 2-9 the key id, and 10-41 the Ed25519 key.
  if ((*octets)[0] != 'E' || (*octets)[1] != 'd') return Echec{Erreur("clé publique illisible : algorithme inconnu")};
  ClePublique cle;
  std::memcpy(cle.identifiant.data(), octets->data() + 2, 8);
  std::memcpy(cle.cle.data(), octets->data() + 10, 32);
  return cle;
}

// The field is decoded only when it does not already start with the untrusted-comment prefix. A
// plain-text signature file and its Base64 therefore both lead to the same four lines.
Resultat<SignatureMinisign, std::string> lire_signature(std::string_view champ) {
  if (!initialiser()) return Echec{Erreur("libsodium n'a pas pu être initialisée")};
  champ = rogner(champ);
  std::string texte;
  if (champ.starts_with(prefixe_non_authentifie)) {
    texte = champ;
  } else {
    auto decode = base64_texte(champ, taille_max_texte);
    if (!decode) return Echec{Erreur("signature illisible : ni le texte d'une signature, ni son Base64")};
    texte = std::move(*decode);
  }
  const auto l = lignes(texte);
  // The lines are, in order: untrusted comment, signature record, trusted comment and global
  // signature. Only the second and fourth are Base64.
  if (l.size() != 4) return Echec{Erreur("signature illisible : quatre lignes attendues")};
  if (!l[0].starts_with(prefixe_non_authentifie))
    return Echec{Erreur("signature illisible : la première ligne n'est pas un commentaire")};
  if (!l[2].starts_with(prefixe_confiance))
    return Echec{Erreur("signature illisible : la troisième ligne n'est pas le commentaire de confiance")};
  const auto ligne = base64_exact(l[1], taille_ligne_signature);
  if (!ligne) return Echec{Erreur("signature illisible : la ligne de signature ne fait pas 74 octets")};
  const auto globale = base64_exact(l[3], 64);
  if (!globale) return Echec{Erreur("signature illisible : la signature globale ne fait pas 64 octets")};
  SignatureMinisign s;
  // The algorithm bytes say how the file was signed; the public key always says "Ed".
  if ((*ligne)[0] == 'E' && (*ligne)[1] == 'D')
    s.prehachee = true;
  else if ((*ligne)[0] == 'E' && (*ligne)[1] == 'd')
    s.prehachee = false;
  else
    return Echec{Erreur("signature illisible : algorithme de signature inconnu")};
  // The key id at bytes 2-9 is used only for the mismatch message in verifier_avec; the signature
  // fills bytes 10-73.
  std::memcpy(s.identifiant.data(), ligne->data() + 2, 8);
  std::memcpy(s.signature.data(), ligne->data() + 10, 64);
  // The comment is kept byte for byte after the prefix, apart from a CR before LF, because those
  // bytes are exactly what the global signature covers.
  s.commentaire_de_confiance = l[2].substr(prefixe_confiance.size());
  std::memcpy(s.signature_globale.data(), globale->data(), 64);
  return s;
}

namespace {

// Reads the whole input through `lire` (pread-like: offset, buffer, size → bytes read, 0 at the
// end, negative on error), hashing it for "ED" or keeping it for "Ed", then checks both signatures.
template <class Lire>
Resultat<std::string, std::string> verifier_avec(const ClePublique& cle, const SignatureMinisign& s, Lire lire,
                                                 std::uint64_t taille_max) {
  if (!initialiser()) return Echec{Erreur("libsodium n'a pas pu être initialisée")};
  // Not a security check (the Ed25519 check is): it only names the likely cause.
  if (s.identifiant != cle.identifiant)
    return Echec{Erreur("signature faite avec une autre clé (" + identifiant_affiche(s.identifiant) + " au lieu de " +
                        identifiant_affiche(cle.identifiant) + ")")};
  // The hash state is set up even for "Ed", where it stays unused. The 64-byte output is the
  // digest that "ED" signatures are made over.
  crypto_generichash_state etat;
  crypto_generichash_init(&etat, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> contenu;
  // Reads go in 64 KiB steps. The offset given to lire is the running total, so the reader keeps
  // no position of its own.
  std::vector<unsigned char> tampon(64 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    const long lu = lire(total, tampon.data(), tampon.size());
    if (lu < 0) return Echec{Erreur("lecture du paquet impossible")};
    if (lu == 0) break;
    total += static_cast<std::uint64_t>(lu);
    // The limit is checked after each read, before any signature work. An input of exactly
    // taille_max is accepted, and one byte more is refused.
    if (total > taille_max) return Echec{Erreur("paquet trop volumineux")};
    // For "Ed" the whole input is held in memory, up to taille_max bytes; "ED" keeps only the hash
    // state.
    if (s.prehachee)
      crypto_generichash_update(&etat, tampon.data(), static_cast<unsigned long long>(lu));
    else
      contenu.insert(contenu.end(), tampon.begin(), tampon.begin() + lu);
  }
  bool valide;
  if (s.prehachee) {
    unsigned char empreinte[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&etat, empreinte, sizeof empreinte);
    valide = crypto_sign_verify_detached(s.signature.data(), empreinte, sizeof empreinte, cle.cle.data()) == 0;
  } else {
    valide = crypto_sign_verify_detached(s.signature.data(), contenu.data(), contenu.size(), cle.cle.data()) == 0;
  }
  if (!valide) return Echec{Erreur("la signature ne correspond pas au paquet")};
  // The global signature covers the 64 signature bytes followed by the trusted comment. An edited
  // comment, or a comment paired with another file's signature, fails here.
  std::vector<unsigned char> message(s.signature.begin(), s.signature.end());
  message.insert(message.end(), s.commentaire_de_confiance.begin(), s.commentaire_de_confiance.end());
  if (crypto_sign_verify_detached(s.signature_globale.data(), message.data(), message.size(), cle.cle.data()) != 0)
    return Echec{Erreur("commentaire de confiance modifié : la signature globale ne correspond pas")};
  return s.commentaire_de_confiance;
}

}  // namespace

// pread leaves the descriptor's offset alone, so the same descriptor can be verified again; the
// service does this before installing.
Resultat<std::string, std::string> verifier_descripteur(const ClePublique& cle, const SignatureMinisign& signature,
                                                        int descripteur, std::uint64_t taille_max) {
  return verifier_avec(
      cle, signature,
      [descripteur](std::uint64_t position, unsigned char* tampon, std::size_t taille) -> long {
        for (;;) {
          const ssize_t lu = ::pread(descripteur, tampon, taille, static_cast<off_t>(position));
          // An interrupted read is retried. Any other error comes back negative and fails the
          // verification.
          if (lu < 0 && errno == EINTR) continue;
          return static_cast<long>(lu);
        }
      },
      taille_max);
}

// The limit is the view's own size, so the size check never refuses bytes held in memory.
Resultat<std::string, std::string> verifier(const ClePublique& cle, const SignatureMinisign& signature,
                                            std::string_view octets) {
  return verifier_avec(
      cle, signature,
      [octets](std::uint64_t position, unsigned char* tampon, std::size_t taille) -> long {
        // A position at or past the end means end of input, which stops the read loop.
        if (position >= octets.size()) return 0;
        const std::size_t n = std::min<std::size_t>(taille, octets.size() - position);
        std::memcpy(tampon, octets.data() + position, n);
        return static_cast<long>(n);
      },
      octets.size());
}

Resultat<Rien, std::string> verifier_commentaire(std::string_view commentaire, std::string_view version,
                                                 std::string_view nom_fichier) {
  const auto sans_v = [](std::string_view v) {
    if (!v.empty() && v[0] == 'v') v.remove_prefix(1);
    return v;
  };
  std::vector<std::string_view> versions, fichiers;
  std::size_t debut = 0;
  while (debut < commentaire.size()) {
    // find_first_of returns npos for the last token; min clamps it to the size, so substr stays in
    // range and the loop then ends.
    const auto fin = std::min(commentaire.find_first_of(" \t", debut), commentaire.size());
    const auto jeton = commentaire.substr(debut, fin - debut);
    if (jeton.starts_with("version:")) versions.push_back(jeton.substr(8));
    if (jeton.starts_with("file:")) fichiers.push_back(jeton.substr(5));
    // Tokens are split on each single space or tab. Consecutive separators give empty tokens,
    // which match neither prefix and are skipped.
    debut = fin + 1;
  }
  // Zero version tokens and several are both refused, so a comment cannot name two versions and
  // pass for either.
  if (versions.size() != 1)
    return Echec{Erreur("le commentaire signé ne nomme pas une version, et une seule : paquet refusé")};
  // One leading 'v' is dropped on each side: "v0.3.1" matches "0.3.1", but "vv0.3.1" becomes
  // "v0.3.1" and does not.
  if (sans_v(versions[0]) != sans_v(version))
    return Echec{Erreur("le paquet signé est celui de la version " + std::string(versions[0]) +
                        ", non de la version annoncée " + std::string(version))};
  // The file name must match exactly, with no case folding and no path handling.
  if (fichiers.size() != 1 || fichiers[0] != nom_fichier)
    return Echec{Erreur("le commentaire signé ne nomme pas le fichier « " + std::string(nom_fichier) + " »")};
  return Rien{};
}

}  // namespace zelmo::maj
