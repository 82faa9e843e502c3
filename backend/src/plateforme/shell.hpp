// The window, its web view on the embedded interface, the command channel's transport and the
// close sequence.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>

#include "commandes/canal.hpp"
#include "plateforme/plateforme_gtk.hpp"

namespace zelmo::plateforme {

// The program's own scheme: zelmo://localhost/… serves the asset table and the command channel.
inline constexpr const char* schema = "zelmo";
inline constexpr const char* origine = "zelmo://localhost";
inline constexpr const char* chemin_canal = "/_canal/";
// The DOM event delivered to the page when the user asks to close the window.
inline constexpr const char* evenement_fermeture = "fermeture-demandee";

class Shell {
 public:
  Shell(GtkApplication* application, PlateformeGtk& plateforme, commandes::Repartiteur& repartiteur,
        bool automatisation);

  // Setup step: runs once on the main thread once the window exists, before any command.
  void definir_etape_installation(std::function<void(Shell&)> etape) { installation_ = std::move(etape); }

  // Registers the platform operations the page may call (its permission list).
  void enregistrer_operations();

  GtkWindow* fenetre() const { return fenetre_; }
  const char* libelle() const;

 private:
  static void sur_activation(GtkApplication* application, gpointer moi);
  void construire_fenetre();
  void servir(WebKitURISchemeRequest* requete);
  void traiter_commande(WebKitURISchemeRequest* requete, const char* chemin);
  gboolean sur_demande_fermeture();
  void detruire_fenetre();

  GtkApplication* application_;
  PlateformeGtk& plateforme_;
  commandes::Repartiteur& repartiteur_;
  bool automatisation_;
  std::function<void(Shell&)> installation_;

  GtkWindow* fenetre_ = nullptr;
  WebKitWebView* vue_ = nullptr;
  std::atomic<bool> page_ecoute_fermeture_{false};
  bool fermeture_autorisee_ = false;
  gint64 fermeture_demandee_depuis_ = 0;  // monotonic µs of the pending close request, 0 if none
};

}  // namespace zelmo::plateforme
