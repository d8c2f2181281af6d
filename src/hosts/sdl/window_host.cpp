// Placeholder until the window host is built.
#include "hosts/sdl/window_host.h"

#include <cstdio>

namespace dv {

int runInWindow(const Options&) {
    std::fputs("dangavilkiai: the window is not built yet; use --headless\n", stderr);
    return 1;
}

}  // namespace dv
