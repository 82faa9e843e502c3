// A value or an error: how the core reports failures (never by unwinding across a boundary).
#pragma once
#include <type_traits>
#include <utility>
#include <variant>

namespace zelmo {

// Wraps an error so that Resultat<T, E> can be built from it even when T and E convert to each other.
template <class E>
struct Echec {
  E erreur;
};
template <class E>
Echec(E) -> Echec<E>;

template <class T, class E>
class [[nodiscard]] Resultat {
 public:
  Resultat(T valeur) : etat_(std::in_place_index<0>, std::move(valeur)) {}
  template <class F>
  Resultat(Echec<F> echec) : etat_(std::in_place_index<1>, E(std::move(echec.erreur))) {}

  bool ok() const { return etat_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valeur() & { return std::get<0>(etat_); }
  const T& valeur() const& { return std::get<0>(etat_); }
  T&& valeur() && { return std::get<0>(std::move(etat_)); }
  T& operator*() & { return valeur(); }
  const T& operator*() const& { return valeur(); }
  T* operator->() { return &valeur(); }
  const T* operator->() const { return &valeur(); }

  const E& erreur() const { return std::get<1>(etat_); }

 private:
  std::variant<T, E> etat_;
};

// For operations that return nothing on success.
struct Rien {};

}  // namespace zelmo
