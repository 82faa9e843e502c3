/*
 * Lets worker threads post work to the GLib main loop, and tracks the workers blocked in
 * attendre_sur_principal so that closing can release them. After fermer_fil_principal sets ferme,
 * new posts are dropped, tasks already queued are skipped when they come up, and every registered
 * Attente is marked finished and woken.
 */
#include "plateforme/fil_principal.hpp"

#include <glib.h>

#include <atomic>
#include <set>

namespace zelmo::plateforme {
namespace {

std::atomic<bool> ferme{false};
std::mutex mutex_attentes;
std::set<std::shared_ptr<detail::Attente>> attentes;

gboolean executer(gpointer donnees) {
  auto* tache = static_cast<std::function<void()>*>(donnees);
  // A task queued before closing still arrives here but does not run. liberer deletes it in both
  // cases.
  if (!ferme) (*tache)();
  return G_SOURCE_REMOVE;
}

void liberer(gpointer donnees) { delete static_cast<std::function<void()>*>(donnees); }

}  // namespace

void sur_principal(std::function<void()> tache) {
  if (ferme) return;
  // On the default context, invoke_full runs the task directly when the caller already owns that
  // context, and queues it otherwise. liberer frees the heap copy afterwards.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, executer, new std::function<void()>(std::move(tache)),
                             liberer);
}

void fermer_fil_principal() {
  ferme = true;
  std::lock_guard verrou(mutex_attentes);
  for (const auto& a : attentes) {
    std::lock_guard v(a->mutex);
    a->fini = true;
    a->signal.notify_all();
  }
  attentes.clear();
}

bool fil_principal_ferme() { return ferme; }

namespace detail {
void inscrire(const std::shared_ptr<Attente>& attente) {
  std::lock_guard verrou(mutex_attentes);
  // Checked under the same mutex as the closing loop. A worker registering during closing is
  // therefore either in the set when it is emptied, or sees ferme here and does not wait at all.
  if (ferme) {
    std::lock_guard v(attente->mutex);
    attente->fini = true;
    return;
  }
  attentes.insert(attente);
}
void desinscrire(const std::shared_ptr<Attente>& attente) {
  std::lock_guard verrou(mutex_attentes);
  attentes.erase(attente);
}
}  // namespace detail

}  // namespace zelmo::plateforme
