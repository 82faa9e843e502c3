// The two shared states created at start: each one value behind one mutex. No code path holds both.
#pragma once
#include <filesystem>
#include <mutex>
#include <optional>

#include "coffre/coffre.hpp"

namespace zelmo::commandes {

// The full path of the last document saved through "enregistrer_fichier". Locked only to read or
// replace the path, never while a dialog is open or a file is written.
class DernierExport {
 public:
  std::optional<std::filesystem::path> lire() const {
    std::lock_guard verrou(mutex_);
    return chemin_;
  }
  void remplacer(std::filesystem::path chemin) {
    std::lock_guard verrou(mutex_);
    chemin_ = std::move(chemin);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> chemin_;
};

// The open vault, or nothing. Every vault command holds the lock for its whole run (file access,
// derivations, dialogs): vault commands are serialised, and the data folder relies on it.
// The vault is wiped when replaced or when the process ends.
class Session {
 public:
  class Acces {
   public:
    explicit Acces(Session& session) : verrou_(session.mutex_), session_(session) {}
    std::optional<coffre::CoffreOuvert>& coffre() { return session_.coffre_; }
    bool ouvert() const { return session_.coffre_.has_value(); }
    void remplacer(coffre::CoffreOuvert coffre) { session_.coffre_.emplace(std::move(coffre)); }

   private:
    std::unique_lock<std::mutex> verrou_;
    Session& session_;
  };

  Acces acceder() { return Acces(*this); }

 private:
  std::mutex mutex_;
  std::optional<coffre::CoffreOuvert> coffre_;
};

}  // namespace zelmo::commandes
