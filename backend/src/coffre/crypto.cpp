/*
 * Wraps libsodium and libargon2 to give password key derivation, in-place authenticated encryption
 * and two Base64 codecs. Every function that calls libsodium first goes through
 * initialiser_sodium, whose result is computed once and cached. argon2id sends the common case
 * (one lane, a crypto_pwhash_SALTBYTES salt, no secret or associated data) to crypto_pwhash and
 * everything else to argon2_ctx. The AEAD pair works inside one buffer: the plain text is
 * overwritten by the cipher text, and the tag occupies the last 16 bytes. Short secrets go through
 * libsodium's Base64, while bulk data uses the local lookup-table encoder and decoder, which can
 * also encode into the buffer that holds the input.
 */
#include "coffre/crypto.hpp"

#include <argon2.h>
#include <sodium.h>

#include <array>
#include <limits>

namespace zelmo::coffre {

// The function-local static runs sodium_init exactly once, and its initialisation is thread-safe.
// sodium_init returns 0 on first success and 1 when already started, so the test ">= 0" accepts
// both.
bool initialiser_sodium() {
  static const bool pret = sodium_init() >= 0;
  return pret;
}

namespace {
class SourceSysteme final : public SourceAleatoire {
 public:
  // Fails only when libsodium could not start; otherwise randombytes_buf fills the whole span.
  bool tirer(std::span<unsigned char> sortie) override {
    if (!initialiser_sodium()) return false;
    randombytes_buf(sortie.data(), sortie.size());
    return true;
  }
};
}  // namespace

SourceAleatoire& source_systeme() {
  static SourceSysteme source;
  return source;
}

bool argon2id(std::span<unsigned char> sortie, std::span<const unsigned char> mot_de_passe,
              std::span<const unsigned char> sel, const ParametresDerivation& couts,
              std::span<const unsigned char> secret, std::span<const unsigned char> donnees_associees) {
  if (!initialiser_sodium()) return false;
  // argon2_context stores lengths as uint32_t, and this check makes the casts to pwdlen and
  // saltlen below exact.
  if (mot_de_passe.size() > std::numeric_limits<std::uint32_t>::max() ||
      sel.size() > std::numeric_limits<std::uint32_t>::max())
    return false;
  // The cast to size_t comes before the multiplication, so 65536 KiB becomes 67108864 bytes
  // without wrapping in 32 bits. crypto_pwhash returns 0 on success.
  if (couts.parallelisme == 1 && sel.size() == crypto_pwhash_SALTBYTES && secret.empty() &&
      donnees_associees.empty()) {
    // libsodium's Argon2id is the same function (RFC 9106, version 0x13) with SIMD code paths.
    const int r = crypto_pwhash(sortie.data(), sortie.size(), reinterpret_cast<const char*>(mot_de_passe.data()),
                                mot_de_passe.size(), sel.data(), couts.iterations,
                                static_cast<std::size_t>(couts.memoire_kio) * 1024u, crypto_pwhash_ALG_ARGON2ID13);
    return r == 0;
  }
  // The const_casts only satisfy argon2_context's non-const pointer fields. With
  // ARGON2_DEFAULT_FLAGS, the password and secret are not cleared.
  argon2_context contexte{};
  contexte.out = sortie.data();
  contexte.outlen = static_cast<std::uint32_t>(sortie.size());
  contexte.pwd = const_cast<unsigned char*>(mot_de_passe.data());
  contexte.pwdlen = static_cast<std::uint32_t>(mot_de_passe.size());
  contexte.salt = const_cast<unsigned char*>(sel.data());
  contexte.saltlen = static_cast<std::uint32_t>(sel.size());
  contexte.secret = const_cast<unsigned char*>(secret.data());
  contexte.secretlen = static_cast<std::uint32_t>(secret.size());
  contexte.ad = const_cast<unsigned char*>(donnees_associees.data());
  contexte.adlen = static_cast<std::uint32_t>(donnees_associees.size());
  contexte.t_cost = couts.iterations;
  contexte.m_cost = couts.memoire_kio;
  // The same count sets both the lanes, which affect the output, and the threads that compute
  // them.
  contexte.lanes = couts.parallelisme;
  contexte.threads = couts.parallelisme;
  contexte.version = ARGON2_VERSION_13;
  contexte.flags = ARGON2_DEFAULT_FLAGS;
  return argon2_ctx(&contexte, Argon2_id) == ARGON2_OK;
}

bool chiffrer_sur_place(std::span<unsigned char> tampon, std::size_t longueur_clair,
                        std::span<const unsigned char> nonce, std::string_view ad, const Cle& cle) {
  // The buffer size must be exact. A 100-byte plain text needs a 116-byte tampon: bytes [0,100)
  // become cipher text and bytes [100,116) receive the tag.
  if (!initialiser_sodium() || nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
      tampon.size() != longueur_clair + crypto_aead_xchacha20poly1305_ietf_ABYTES)
    return false;
  unsigned long long longueur_tag = 0;
  return crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
             tampon.data(), tampon.data() + longueur_clair, &longueur_tag, tampon.data(), longueur_clair,
             reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce.data(), cle.data()) == 0;
}

bool dechiffrer_sur_place(std::span<unsigned char> tampon, std::span<const unsigned char> nonce,
                          std::string_view ad, const Cle& cle) {
  if (!initialiser_sodium() || nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
      tampon.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES)
    return false;
  // The tag is taken from the last 16 bytes. A 16-byte tampon therefore decrypts to an empty plain
  // text, and any tampon shorter than 16 bytes is refused.
  const std::size_t longueur = tampon.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES;
  return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
             tampon.data(), nullptr, tampon.data(), longueur, tampon.data() + longueur,
             reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nonce.data(), cle.data()) == 0;
}

std::string base64(std::span<const unsigned char> octets) {
  initialiser_sodium();
  // sodium_base64_ENCODED_LEN counts a terminating NUL, so 16 bytes reserve 25 characters, of
  // which 24 are Base64.
  std::string texte(sodium_base64_ENCODED_LEN(octets.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(texte.data(), texte.size(), octets.data(), octets.size(), sodium_base64_VARIANT_ORIGINAL);
  texte.resize(texte.size() - 1);  // the terminating zero
  return texte;
}

std::optional<OctetsSecrets> depuis_base64(std::string_view texte) {
  initialiser_sodium();
  // Each 4 characters yield at most 3 bytes, and the extra 3 cover a partial group. For example,
  // 32 characters reserve 27 bytes, of which at most 24 are used and kept by the resize.
  OctetsSecrets octets(texte.size() / 4 * 3 + 3);
  std::size_t longueur = 0;
  // No ignored characters and no end pointer: the whole text must be canonical Base64.
  if (sodium_base642bin(octets.data(), octets.size(), texte.data(), texte.size(), nullptr, &longueur, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  octets.resize(longueur);
  return octets;
}

namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char invalide = 0xFF;
// Built at compile time. Every valid value is 0..63 with bit 0x80 clear, so a single OR of four
// lookups tested against 0x80 detects any character outside the alphabet.
constexpr std::array<unsigned char, 256> table_inverse = [] {
  std::array<unsigned char, 256> t{};
  t.fill(invalide);
  for (unsigned i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  return t;
}();
}  // namespace

// Rounds up to whole groups of four, so 5 bytes give (7 / 3) * 4 = 8 characters and 0 bytes give
// 0.
std::size_t taille_base64(std::size_t octets) { return (octets + 2) / 3 * 4; }

namespace {
// Each group of three bytes is read whole before its four characters are written, so the output
// may lie over the input as base64_sur_place describes.
void encoder_base64(const unsigned char* o, std::size_t n, char* s) {
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{o[i]} << 16) | (std::uint32_t{o[i + 1]} << 8) | o[i + 2];
    s[0] = alphabet[v >> 18];
    s[1] = alphabet[(v >> 12) & 63];
    s[2] = alphabet[(v >> 6) & 63];
    s[3] = alphabet[v & 63];
    s += 4;
  }
  // Worked example: one leftover byte 0xFF gives v = 0xFF0000, which encodes as "/w==". Two
  // leftover bytes produce three characters and one '='.
  if (const std::size_t reste = n - i; reste > 0) {
    const std::uint32_t v = (std::uint32_t{o[i]} << 16) | (reste == 2 ? std::uint32_t{o[i + 1]} << 8 : 0);
    s[0] = alphabet[v >> 18];
    s[1] = alphabet[(v >> 12) & 63];
    s[2] = reste == 2 ? alphabet[(v >> 6) & 63] : '=';
    s[3] = '=';
  }
}
}  // namespace

void base64_rapide(std::span<const unsigned char> o, std::string& sortie) {
  const std::size_t debut = sortie.size();
  // The text is appended after whatever sortie already holds, and debut marks where it starts.
  sortie.resize(debut + taille_base64(o.size()));
  encoder_base64(o.data(), o.size(), sortie.data() + debut);
}

void base64_sur_place(char* sortie, std::size_t longueur) {
  // Group k writes characters [4k, 4k + 4) once it has read bytes [d + 3k, d + 3k + 3), with
  // d = taille_base64(longueur) - longueur. Since d >= ceil(longueur / 3) > k, no character lands
  // on a byte still to be read.
  const auto* entree = reinterpret_cast<const unsigned char*>(sortie + taille_base64(longueur) - longueur);
  encoder_base64(entree, longueur, sortie);
}

template <class Tampon>
bool depuis_base64_rapide(std::string_view t, Tampon& sortie) {
  // Clearing first means every failure leaves sortie empty. An empty text decodes to nothing and
  // succeeds.
  sortie.clear();
  if (t.size() % 4 != 0) return false;
  if (t.empty()) return true;
  // An '=' anywhere other than the last two positions maps to 0xFF and is rejected in the loop, so
  // padding is accepted only at the end. For example, "TWE=" gives rembourrage 1, no full
  // quadruplets and 2 output bytes.
  const std::size_t rembourrage = t.back() != '=' ? 0 : (t[t.size() - 2] == '=' ? 2 : 1);
  const std::size_t quadruplets = t.size() / 4 - (rembourrage ? 1 : 0);
  sortie.resize(t.size() / 4 * 3 - rembourrage);
  auto* s = reinterpret_cast<unsigned char*>(sortie.data());
  const auto* e = reinterpret_cast<const unsigned char*>(t.data());
  for (std::size_t q = 0; q < quadruplets; ++q, e += 4) {
    const unsigned a = table_inverse[e[0]], b = table_inverse[e[1]], c = table_inverse[e[2]], d = table_inverse[e[3]];
    if ((a | b | c | d) & 0x80) {
      sortie.clear();
      return false;
    }
    const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    *s++ = static_cast<unsigned char>(v >> 16);
    *s++ = static_cast<unsigned char>(v >> 8);
    *s++ = static_cast<unsigned char>(v);
  }
  if (rembourrage) {
    const unsigned a = table_inverse[e[0]], b = table_inverse[e[1]];
    const unsigned c = rembourrage == 1 ? table_inverse[e[2]] : 0;
    // The bits beyond the last byte must be zero: one text per byte string.
    const bool bon = !((a | b | c) & 0x80) && (rembourrage == 2 ? (b & 0x0F) == 0 : (c & 0x03) == 0);
    if (!bon) {
      sortie.clear();
      return false;
    }
    const std::uint32_t v = (a << 18) | (b << 12) | (c << 6);
    *s++ = static_cast<unsigned char>(v >> 16);
    if (rembourrage == 1) *s++ = static_cast<unsigned char>(v >> 8);
  }
  return true;
}

// These instantiations match the extern declarations in the header. Each Tampon type must offer
// clear, resize and a data pointer.
template bool depuis_base64_rapide(std::string_view, std::vector<unsigned char>&);
template bool depuis_base64_rapide(std::string_view, OctetsSecrets&);
template bool depuis_base64_rapide(std::string_view, std::string&);

}  // namespace zelmo::coffre
