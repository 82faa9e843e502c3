// Entry point: the version line, the vault reading tools, or the application itself.
#include <cstring>
#include <iostream>

#include "configuration.hpp"
#include "lib/lancer.hpp"

int main(int argc, char** argv) {
  zelmo::OptionsLancement options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << zelmo::configuration::produit << ' ' << zelmo::configuration::version << '\n';
      return 0;
    }
    if (std::strcmp(argv[i], "--automation") == 0) options.automatisation = true;
  }
  return zelmo::lancer(options, argc, argv);
}
