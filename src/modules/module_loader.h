#pragma once
// The player's modules: parts built as shared libraries of their own and loaded
// only when a run needs them, so that a run without them starts without their
// toolkits (FFmpeg for the video recorders, SDL for the window). A module is
// looked for only where the player itself lies, never in the current folder or
// along a path from the environment, and must be of the player's own version.
#include <stdexcept>
#include <string>

namespace dv {

// Why a module cannot be loaded: "cannot load the WHAT PATH: REASON".
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every module exports this function, returning the player's version it was
// built with (module_version.cpp).
inline constexpr const char* module_version_entry = "dv_module_version";

// Loads the module `file` (as "libdangavilkiai-video.so") from the player's own
// folder, else from the install tree beside it (../lib/ARCH/dangavilkiai/), checks its
// version and returns its exported function `entry`. `what` names the module in
// errors. The module stays loaded for the rest of the process. Throws ModuleError.
void* loadModuleEntry(const std::string& what, const std::string& file, const char* entry);

}  // namespace dv
