// The static update manifest published with each release: strict reading, and the entry of the
// running platform.
//
//   {"version": "0.3.1", "notes": "…", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…/zelmo-linux-x86_64", "signature": "<Base64 of the .minisig>"}}}
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "maj/version.hpp"
#include "socle/resultat.hpp"

namespace zelmo::maj {

inline constexpr std::size_t taille_max_manifeste = 1024 * 1024;

struct PaquetPlateforme {
  std::string url;
  std::string signature;
};

struct Manifeste {
  std::string version;
  VersionSemantique version_lue;
  std::string notes;  // "" when the manifest has none
  std::string date;   // pub_date as written, "" when absent
  std::map<std::string, PaquetPlateforme, std::less<>> plateformes;
};

// One JSON object, UTF-8, nothing after it, no member twice at any depth. `version` (a semantic
// version) and `platforms` (an object of objects, each with the texts `url` and `signature`) are
// required; `notes` and `pub_date` are texts when present. Members this program does not know are
// ignored, so that the release process can add some.
Resultat<Manifeste, std::string> lire_manifeste(std::string_view texte);

// The key of this build's platform in `platforms`: "linux-x86_64", "linux-aarch64"…
std::string_view plateforme_courante();

}  // namespace zelmo::maj
