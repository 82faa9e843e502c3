// Serving the embedded interface: path lookup, Brotli decoding, MIME type and security policy.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/table_actifs.hpp"

namespace zelmo::ressources {

struct Ressource {
  std::vector<unsigned char> octets;
  std::string type_mime;
  std::optional<std::string> politique_contenu;  // set for HTML documents only
};

// MIME type from the path's extension; unknown extensions are served as opaque bytes.
std::string type_mime(std::string_view chemin);

// The Content-Security-Policy sent with HTML: the build's policy, which already covers the
// shell's own needs (the command channel is a same-origin fetch, so 'self' allows it).
std::string politique_contenu();

// Decompresses one entry; nothing when the stream is damaged or its size differs from the table's.
std::optional<std::vector<unsigned char>> decompresser(const actifs::Actif& actif);

// Looks a URL path up ("/" means "/index.html"); nothing when the path is not in the table.
std::optional<Ressource> servir(std::string_view chemin);

}  // namespace zelmo::ressources
