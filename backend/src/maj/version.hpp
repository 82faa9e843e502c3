// Semantic versions (SemVer 2.0.0): strict reading and precedence, to offer only a strictly newer
// release.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmo::maj {

struct VersionSemantique {
  std::uint64_t majeure = 0;
  std::uint64_t mineure = 0;
  std::uint64_t corrective = 0;
  std::vector<std::string> pre_publication;  // dot-separated identifiers after '-', empty for a release
};

// "1.2.3", "v1.2.3", "1.2.3-rc.1", "1.2.3+build.5" (build metadata is read and ignored). Anything
// else (missing or extra numbers, leading zeros, empty identifiers, other characters, surrounding
// spaces) is refused.
std::optional<VersionSemantique> lire_version(std::string_view texte);

// Precedence: numbers numerically; a pre-release sorts below its release; pre-release identifiers
// left to right, numeric ones numerically and below alphanumeric ones, which compare in ASCII
// order; a longer list wins when the shorter is its prefix.
std::strong_ordering comparer(const VersionSemantique& a, const VersionSemantique& b);

}  // namespace zelmo::maj
