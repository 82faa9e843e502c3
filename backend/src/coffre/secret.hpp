// Holders for keys and plain texts that wipe their memory when released (sodium_memzero), so that
// no key, derived key or decrypted text outlives its use.
#pragma once
#include <sodium.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmo::coffre {

// An allocator that zeroes every block before giving it back, including the blocks a vector leaves
// behind when it grows.
template <class T>
struct AllocateurEffacant {
  using value_type = T;
  AllocateurEffacant() noexcept = default;
  template <class U>
  AllocateurEffacant(const AllocateurEffacant<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const AllocateurEffacant<U>&) const noexcept {
    return true;
  }
};

// Secret bytes (passwords, normalised codes, plain texts). A vector has no inline buffer, so
// every byte it ever held goes through the allocator.
using OctetsSecrets = std::vector<unsigned char, AllocateurEffacant<unsigned char>>;

inline constexpr std::size_t taille_cle = 32;

// A 32-byte key, wiped when released. Move-only: keys are never copied by accident.
class Cle {
 public:
  Cle() { octets_.fill(0); }
  ~Cle() { sodium_memzero(octets_.data(), octets_.size()); }
  Cle(const Cle&) = delete;
  Cle& operator=(const Cle&) = delete;
  Cle(Cle&& autre) noexcept : octets_(autre.octets_) { sodium_memzero(autre.octets_.data(), taille_cle); }
  Cle& operator=(Cle&& autre) noexcept {
    octets_ = autre.octets_;
    sodium_memzero(autre.octets_.data(), taille_cle);
    return *this;
  }
  unsigned char* data() { return octets_.data(); }
  const unsigned char* data() const { return octets_.data(); }
  static constexpr std::size_t size() { return taille_cle; }

 private:
  std::array<unsigned char, taille_cle> octets_;
};

// Wipes a text in place, over its whole capacity (its characters may have moved there).
inline void effacer(std::string& texte) {
  texte.resize(texte.capacity());
  sodium_memzero(texte.data(), texte.size());
  texte.clear();
}

// Wipes every text value of a JSON value (the member names are not secret).
void effacer(nlohmann::json& valeur);

// A decrypted or otherwise secret text held in a plain std::string, so that it can be handed on
// without a copy to an interface that takes one (the reply of a command); wiped over its whole
// capacity when released. Whoever takes the string out (prendre) wipes it in turn.
class TexteClair {
 public:
  TexteClair() = default;
  explicit TexteClair(std::string texte) noexcept : texte_(std::move(texte)) {}
  ~TexteClair() { effacer(texte_); }
  TexteClair(TexteClair&& autre) noexcept : texte_(std::move(autre.texte_)) { effacer(autre.texte_); }
  TexteClair& operator=(TexteClair&& autre) noexcept {
    if (this != &autre) {
      effacer(texte_);
      texte_ = std::move(autre.texte_);
      effacer(autre.texte_);
    }
    return *this;
  }
  TexteClair(const TexteClair& autre) { copier(autre.texte_); }
  TexteClair& operator=(const TexteClair& autre) {
    if (this != &autre) {
      effacer(texte_);
      copier(autre.texte_);
    }
    return *this;
  }

  std::string& texte() { return texte_; }
  const std::string& texte() const { return texte_; }
  std::string prendre() noexcept { return std::exchange(texte_, std::string()); }

 private:
  // Into a buffer of the right size at once: no grown copy is left behind.
  void copier(const std::string& source) {
    std::string nouveau;
    nouveau.reserve(source.size());
    nouveau.append(source);
    texte_.swap(nouveau);
  }
  std::string texte_;
};

inline OctetsSecrets octets_de(std::string_view texte) {
  return OctetsSecrets(texte.begin(), texte.end());
}

}  // namespace zelmo::coffre
