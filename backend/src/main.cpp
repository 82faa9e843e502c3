// Entry point: the version line, the vault reading tools, or the application itself.
#include <cstring>
#include <iostream>

#include "commandes/ligne_de_commande.hpp"
#include "lancer.hpp"
#include "socle/configuration.hpp"
#include "socle/identite.hpp"

int main(int argc, char** argv) {
  // Reading a vault without the application: never opens a window, never writes.
  if (argc >= 2 && std::strcmp(argv[1], "coffre") == 0) return zelmo::commandes::ligne_de_commande(argc - 1, argv + 1);

  zelmo::OptionsLancement options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << zelmo::configuration::produit << ' ' << zelmo::identite::version() << '\n';
      return 0;
    }
    if (std::strcmp(argv[i], "--automation") == 0) options.automatisation = true;
  }
  return zelmo::lancer(options, argc, argv);
}
