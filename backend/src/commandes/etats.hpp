// The two shared states created at start: each one value behind one mutex.
#pragma once
#include <filesystem>
#include <mutex>
#include <optional>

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

}  // namespace zelmo::commandes
