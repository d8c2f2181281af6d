#pragma once
// The window (SDL, the window host of hosts/sdl and the window's run,
// runInWindow) lives in a module of its own, loaded only when the player is about
// to open a window or to ask whether a display is there, so that a run that
// opens none (headless, a replay, --version, --help) does not load SDL and the
// libraries it needs. The module exports one function besides its version, named
// by `window_module_entry`, that returns its WindowModule; the rest of the player
// (the show, the outputs, the run's setup) it takes from the player itself.
#include <string>

#include "cli/options.h"

namespace dv {

struct WindowModule {
    int (*run_in_window)(const Options& options);      // runInWindow
    bool (*display_available)(std::string* why);       // displayAvailable
};

inline constexpr const char* window_module_entry = "dv_window_module";
using WindowModuleEntry = const WindowModule* (*)();

// The window module, loaded at the first call (loadModuleEntry). Throws
// ModuleError: "cannot load the window PATH: why".
const WindowModule& windowModule();

}  // namespace dv
