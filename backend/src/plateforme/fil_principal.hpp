// Running work on the main thread (the only one allowed to touch GTK) from command workers.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zelmo::plateforme {

// Queues `tache` on the main loop. Does nothing once the loop has ended.
void sur_principal(std::function<void()> tache);

// Ends posting: waiting workers are released with "nothing", later posts are dropped.
void fermer_fil_principal();
bool fil_principal_ferme();

namespace detail {
// One pending main-thread answer. Released by its answer or by the closing of the main loop.
struct Attente {
  std::mutex mutex;
  std::condition_variable signal;
  bool fini = false;
};
void inscrire(const std::shared_ptr<Attente>& attente);
void desinscrire(const std::shared_ptr<Attente>& attente);
}  // namespace detail

// Starts `lancer` on the main thread, handing it a callback to answer with; blocks the calling
// worker until the answer arrives. Returns nothing when the application closes meanwhile.
// Never call from the main thread.
template <class T>
std::optional<T> attendre_sur_principal(std::function<void(std::function<void(T)>)> lancer) {
  auto attente = std::make_shared<detail::Attente>();
  auto valeur = std::make_shared<std::optional<T>>();
  detail::inscrire(attente);
  sur_principal([attente, valeur, lancer = std::move(lancer)] {
    lancer([attente, valeur](T resultat) {
      std::lock_guard verrou(attente->mutex);
      if (attente->fini) return;
      *valeur = std::move(resultat);
      attente->fini = true;
      attente->signal.notify_all();
    });
  });
  std::optional<T> resultat;
  {
    std::unique_lock verrou(attente->mutex);
    attente->signal.wait(verrou, [&] { return attente->fini; });
    resultat = std::move(*valeur);
  }
  detail::desinscrire(attente);
  return resultat;
}

}  // namespace zelmo::plateforme
