/*
 * Unicode helpers built on ICU. One UTF-8 walker drives the validity check, the code-point count
 * and lossy decoding to UTF-32. The reverse encoder writes U+FFFD for any value it cannot encode.
 * Upper-casing goes through UTF-16 for ICU's full mapping and wipes both working buffers with
 * libsodium, because the text may be a secret.
 */
#include "socle/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <sodium.h>

#include <vector>

namespace zelmo::unicode {

namespace {

// Walks UTF-8 with ICU's rules for ill-formed input (one U+FFFD per maximal subpart).
template <class F>
void parcourir(std::string_view octets, F&& f) {
  const auto* s = reinterpret_cast<const uint8_t*>(octets.data());
  const auto longueur = static_cast<int32_t>(octets.size());
  int32_t i = 0;
  while (i < longueur) {
    UChar32 c;
    // U8_NEXT always advances i by at least one byte, so the loop ends. On an ill-formed subpart
    // it sets c negative, so the bytes FF FE give two callbacks, each with a negative c.
    U8_NEXT(s, i, longueur, c);
    f(c);
  }
}

}  // namespace

bool utf8_valide(std::string_view octets) {
  bool valide = true;
  // Every subpart is still visited after the first failure; one negative c makes the result false,
  // and empty input stays valid.
  parcourir(octets, [&](UChar32 c) { valide = valide && c >= 0; });
  return valide;
}

std::size_t compter_caracteres(std::string_view utf8) {
  std::size_t n = 0;
  parcourir(utf8, [&](UChar32) { ++n; });
  return n;
}

std::u32string vers_utf32(std::string_view utf8) {
  std::u32string sortie;
  sortie.reserve(utf8.size());
  // Reserving utf8.size() is an upper bound, since each callback consumes at least one byte.
  parcourir(utf8, [&](UChar32 c) { sortie.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c)); });
  return sortie;
}

std::string vers_utf8(std::u32string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (char32_t c : texte) {
    uint8_t tampon[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool erreur = false;
    // U8_APPEND sets erreur for surrogates and values above 0x10FFFF; those are written as the
    // three bytes of U+FFFD instead.
    U8_APPEND(tampon, n, U8_MAX_LENGTH, static_cast<UChar32>(c), erreur);
    if (erreur) {
      n = 0;
      U8_APPEND_UNSAFE(tampon, n, 0xFFFD);
    }
    sortie.append(reinterpret_cast<const char*>(tampon), static_cast<std::size_t>(n));
  }
  return sortie;
}

// Decoding already turns each ill-formed subpart into U+FFFD, so the re-encoding step meets only
// encodable values.
std::string utf8_avec_remplacement(std::string_view octets) { return vers_utf8(vers_utf32(octets)); }

bool est_espace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

std::u32string majuscules(std::u32string_view texte) {
  std::u16string source;
  source.reserve(texte.size());
  for (char32_t c : texte) {
    if (c <= 0xFFFF) {
      source.push_back(static_cast<char16_t>(c));
    } else {
      // Code points above U+FFFF become a lead and trail surrogate pair, the UTF-16 form
      // u_strToUpper reads.
      source.push_back(static_cast<char16_t>(U16_LEAD(c)));
      source.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  // Full mapping may lengthen the text (ß → SS, ŉ → ʼN): at most three units per unit.
  std::vector<UChar> cible(source.size() * 3 + 1);
  UErrorCode statut = U_ZERO_ERROR;
  // If the text somehow outgrows the buffer, or anything else fails, statut reports it and the
  // unchanged input is returned below.
  const int32_t n = u_strToUpper(cible.data(), static_cast<int32_t>(cible.size()),
                                 reinterpret_cast<const UChar*>(source.data()),
                                 static_cast<int32_t>(source.size()), "", &statut);
  std::u32string sortie;
  if (U_SUCCESS(statut)) {
    sortie.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n;) {
      UChar32 c;
      U16_NEXT(cible.data(), i, n, c);
      sortie.push_back(static_cast<char32_t>(c));
    }
  }
  // The text may be a secret (a recovery code): leave no copy behind.
  sodium_memzero(source.data(), source.size() * sizeof(char16_t));
  sodium_memzero(cible.data(), cible.size() * sizeof(UChar));
  // The fallback is returned only after both buffers have been wiped, so the failure path leaves
  // no copy either.
  if (U_FAILURE(statut)) return std::u32string(texte);
  return sortie;
}

}  // namespace zelmo::unicode
