// Unicode helpers shared by the core: UTF-8 checks, code-point counts, lossy decoding, the
// White_Space property and full upper-case mapping (ICU).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zelmo::unicode {

bool utf8_valide(std::string_view octets);

// Number of Unicode scalar values; each ill-formed sequence counts as one.
std::size_t compter_caracteres(std::string_view utf8);

// Reads bytes as UTF-8, each maximal ill-formed subpart becoming U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);

// The Unicode White_Space property (tab, line feed, no-break space, ideographic space…).
bool est_espace(char32_t c);

// Full upper-case mapping with the root locale (ß → SS), independent of the user's locale.
std::u32string majuscules(std::u32string_view texte);

std::u32string vers_utf32(std::string_view utf8);  // ill-formed sequences become U+FFFD
std::string vers_utf8(std::u32string_view texte);

}  // namespace zelmo::unicode
