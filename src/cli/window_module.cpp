// Loading the window module (modules/module_loader.h: where it is looked for,
// the version check).
#include "cli/window_module.h"

#include "modules/module_loader.h"

namespace dv {

const WindowModule& windowModule() {
    static const WindowModule* loaded = nullptr;
    if (loaded == nullptr) {
        loaded = reinterpret_cast<WindowModuleEntry>(
            loadModuleEntry("window", DV_WINDOW_MODULE_NAME, window_module_entry))();
    }
    return *loaded;
}

}  // namespace dv
