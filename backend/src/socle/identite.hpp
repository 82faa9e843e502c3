// The running program's version, read at run time from a section of its own file.
#pragma once
#include <string_view>

namespace zelmo::identite {

// The configured version (config/zelmo.json) as this file carries it. The text sits alone in the
// ELF section ".zelmo_version" (32 bytes, NUL-padded), so a copy of the very same program can be
// relabelled without rebuilding it (`objcopy --update-section`): the updater's end-to-end test
// installs such a copy as a newer release and checks that the restarted program is that copy.
std::string_view version();

}  // namespace zelmo::identite
