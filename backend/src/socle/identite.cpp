#include "socle/identite.hpp"

#include <array>
#include <cstring>

#include "socle/configuration.hpp"

namespace zelmo::identite {
namespace {

constexpr std::size_t taille_section = 32;
static_assert(configuration::version.size() < taille_section, "la version doit tenir dans sa section");

constexpr std::array<char, taille_section> texte_initial() {
  std::array<char, taille_section> texte{};
  for (std::size_t i = 0; i < configuration::version.size(); ++i) texte[i] = configuration::version[i];
  return texte;
}

[[gnu::used, gnu::section(".zelmo_version")]] const std::array<char, taille_section> version_programme = texte_initial();

}  // namespace

std::string_view version() {
  // Read through an opaque pointer: the compiler must not fold the initial text into the callers,
  // or a relabelled copy would still report it.
  const char* texte = version_programme.data();
  asm volatile("" : "+r"(texte));
  return std::string_view(texte, ::strnlen(texte, taille_section - 1));
}

}  // namespace zelmo::identite
