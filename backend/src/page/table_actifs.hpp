// The interface carried inside the program: each built file, Brotli-compressed at build time.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace zelmo::actifs {

struct Actif {
  std::string_view chemin;            // absolute URL path, e.g. "/index.html"
  const unsigned char* donnees;       // Brotli stream
  std::size_t taille_compressee;
  std::size_t taille;                 // size once decompressed
};

// Generated at build time (generer-actifs), sorted by path.
std::span<const Actif> table();
// The window icon (PNG), kept apart from the served table.
Actif icone();

}  // namespace zelmo::actifs
