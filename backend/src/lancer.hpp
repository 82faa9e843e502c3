// Builds the application (platform services, shared states, setup step, command dispatcher,
// window) and runs it until its last window is gone.
#pragma once

namespace zelmo {

struct OptionsLancement {
  bool automatisation = false;  // --automation: lets WebKitWebDriver drive the window
};

// Returns the process exit status; a failure to start is reported on standard error.
int lancer(const OptionsLancement& options, int argc, char** argv);

}  // namespace zelmo
