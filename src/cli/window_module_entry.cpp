// The window module's one exported function: the window's run and the display
// check.
#include "cli/runs.h"
#include "cli/window_module.h"
#include "hosts/sdl/window_host.h"

extern "C" __attribute__((visibility("default"))) const dv::WindowModule* dv_window_module() {
    static constexpr dv::WindowModule module{dv::runInWindow, dv::displayAvailable};
    return &module;
}
