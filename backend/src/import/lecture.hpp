// Reading a file the user chose (a transfer or exchange file) as text, with a size limit that
// bounds what such a file can cost before it is refused.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "socle/resultat.hpp"

namespace zelmo::importation {

// The limits themselves belong to the file formats (coffre/format.hpp): an exchange file, a vault.

enum class TypeErreurLecture { TropVolumineux, PasDuTexte, Systeme };

struct ErreurLecture {
  TypeErreurLecture type;
  std::error_code code;  // for Systeme
};

// At most limite + 1 bytes are read: a file of exactly `limite` bytes is accepted, a larger one is
// never read in full. The text must be valid UTF-8 (a leading byte-order mark stays in it).
// Only regular files are read (a named pipe would block the reader).
Resultat<std::string, ErreurLecture> lire_texte_limite(const std::filesystem::path& chemin, std::size_t limite);

}  // namespace zelmo::importation
