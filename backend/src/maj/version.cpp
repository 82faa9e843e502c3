/*
 * Parses version strings into VersionSemantique and orders them. lire_version peels off a leading
 * 'v', then build metadata after '+', then the pre-release after the first '-', and requires
 * exactly three numbers; comparer then ranks two parsed values. Any empty or malformed piece makes
 * the whole reading fail.
 */
#include "maj/version.hpp"

#include <algorithm>
#include <charconv>

namespace zelmo::maj {
namespace {

bool chiffres(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// [0-9A-Za-z-]+
bool identifiant_valide(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> nombre(std::string_view s) {
  // Refuses leading zeros such as "01" and, through from_chars, values past the 64-bit range such
  // as 18446744073709551616.
  if (!chiffres(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  const auto [fin, erreur] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erreur != std::errc() || fin != s.data() + s.size()) return std::nullopt;
  return n;
}

// Always returns at least one piece and keeps empty ones: "1..2" gives "1", "", "2", and "" gives
// one empty piece, which the callers refuse.
std::vector<std::string_view> decouper(std::string_view s, char separateur) {
  std::vector<std::string_view> parties;
  std::size_t debut = 0;
  for (;;) {
    const auto pos = s.find(separateur, debut);
    parties.push_back(s.substr(debut, pos == std::string_view::npos ? std::string_view::npos : pos - debut));
    if (pos == std::string_view::npos) return parties;
    debut = pos + 1;
  }
}

}  // namespace

std::optional<VersionSemantique> lire_version(std::string_view texte) {
  if (!texte.empty() && texte[0] == 'v') texte.remove_prefix(1);
  if (const auto plus = texte.find('+'); plus != std::string_view::npos) {
    for (auto id : decouper(texte.substr(plus + 1), '.'))
      if (!identifiant_valide(id)) return std::nullopt;
    texte = texte.substr(0, plus);
  }
  std::string_view pre;
  bool a_pre = false;
  // The first '-' starts the pre-release and later hyphens belong to its identifiers, so
  // "1.2.3-rc-1" has the single identifier "rc-1". A trailing '-' leaves one empty identifier and
  // is refused.
  if (const auto tiret = texte.find('-'); tiret != std::string_view::npos) {
    pre = texte.substr(tiret + 1);
    texte = texte.substr(0, tiret);
    a_pre = true;
  }
  const auto nombres = decouper(texte, '.');
  if (nombres.size() != 3) return std::nullopt;
  VersionSemantique v;
  const auto maj = nombre(nombres[0]), min = nombre(nombres[1]), cor = nombre(nombres[2]);
  if (!maj || !min || !cor) return std::nullopt;
  v.majeure = *maj;
  v.mineure = *min;
  v.corrective = *cor;
  if (a_pre) {
    for (auto id : decouper(pre, '.')) {
      if (!identifiant_valide(id)) return std::nullopt;
      if (chiffres(id) && id.size() > 1 && id[0] == '0') return std::nullopt;  // numeric: no leading zero
      v.pre_publication.emplace_back(id);
    }
  }
  return v;
}

std::strong_ordering comparer(const VersionSemantique& a, const VersionSemantique& b) {
  if (auto c = a.majeure <=> b.majeure; c != 0) return c;
  if (auto c = a.mineure <=> b.mineure; c != 0) return c;
  if (auto c = a.corrective <=> b.corrective; c != 0) return c;
  const auto& pa = a.pre_publication;
  const auto& pb = b.pre_publication;
  // When either list is empty, the sizes decide: two empty lists are equal, and the empty one (the
  // release) ranks higher, so 1.2.3-rc.1 sorts below 1.2.3.
  if (pa.empty() || pb.empty()) return pb.size() <=> pa.size();  // the release (no list) is higher
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    const bool na = chiffres(pa[i]), nb = chiffres(pb[i]);
    if (na && nb) {
      // Numeric identifiers carry no leading zero: a longer one is larger.
      if (auto c = pa[i].size() <=> pb[i].size(); c != 0) return c;
      // At equal length, character order matches numeric order for digits.
      if (auto c = pa[i].compare(pb[i]) <=> 0; c != 0) return c;
    } else if (na != nb) {
      return na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = pa[i].compare(pb[i]) <=> 0; c != 0) {
      return c;
    }
  }
  // With all shared identifiers equal, the longer list wins: rc.1 ranks above rc.
  return pa.size() <=> pb.size();
}

}  // namespace zelmo::maj
