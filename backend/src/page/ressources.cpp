/*
 * Serves the embedded interface. servir finds a path in the sorted asset table by binary search,
 * decompresses the entry, and attaches the MIME type from the path's extension and, for HTML only,
 * the content policy.
 */
#include "page/ressources.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "socle/configuration.hpp"

namespace zelmo::ressources {

std::string type_mime(std::string_view chemin) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  const auto point = chemin.rfind('.');
  const auto barre = chemin.rfind('/');
  // Only a dot after the last slash marks an extension, so "/a.b/c" is served as opaque bytes;
  // matching is case-sensitive, so ".HTML" is too.
  if (point != std::string_view::npos && (barre == std::string_view::npos || point > barre)) {
    const auto extension = chemin.substr(point);
    for (const auto& [ext, type] : types)
      if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

std::string politique_contenu() { return std::string(configuration::politique_contenu); }

std::optional<std::vector<unsigned char>> decompresser(const actifs::Actif& actif) {
  std::vector<unsigned char> sortie(actif.taille);
  std::size_t taille = sortie.size();
  // The buffer is sized to the declared size, so the decoder fails on a stream that would decode
  // longer, and the size check catches one that decodes shorter.
  if (BrotliDecoderDecompress(actif.taille_compressee, actif.donnees, &taille, sortie.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      taille != actif.taille)
    return std::nullopt;
  return sortie;
}

std::optional<Ressource> servir(std::string_view chemin) {
  if (chemin == "/") chemin = "/index.html";
  const auto table = actifs::table();
  // lower_bound needs the table sorted by path; the equality test then rejects the nearest larger
  // path it lands on.
  const auto it = std::lower_bound(table.begin(), table.end(), chemin,
                                   [](const actifs::Actif& a, std::string_view c) { return a.chemin < c; });
  if (it == table.end() || it->chemin != chemin) return std::nullopt;
  auto octets = decompresser(*it);
  if (!octets) return std::nullopt;
  Ressource r{std::move(*octets), type_mime(chemin), std::nullopt};
  if (r.type_mime.starts_with("text/html")) r.politique_contenu = politique_contenu();
  return r;
}

}  // namespace zelmo::ressources
