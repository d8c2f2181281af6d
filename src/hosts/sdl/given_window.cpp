#include "hosts/sdl/given_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <string>

#include "hosts/sdl/window_host.h"

namespace dv {

namespace {

// The root window of the default screen, as a screen saver draws on without a
// window of its daemon's.
std::uint64_t rootWindow() {
    Display* const display = XOpenDisplay(nullptr);
    if (!display) throw WindowError("cannot reach the X display to draw on its root window");
    const std::uint64_t root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

}  // namespace

SDL_Window* openGivenWindow(std::uint64_t id) {
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") {
        throw WindowError("a window to draw into (--window-id, --root) needs an X11 display");
    }
    const std::uint64_t target = id != 0 ? id : rootWindow();
    SDL_Window* const window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(target));
    if (!window) {
        throw WindowError("cannot draw into the window 0x" +
                          [&] {
                              char hex[24];
                              std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(target));
                              return std::string(hex);
                          }() +
                          " (" + SDL_GetError() + ")");
    }
    // SDL asks no events of a window it did not make. Its size and exposure are
    // enough to follow it; keys and the mouse are left to the window's owner.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    }
    return window;
}

}  // namespace dv
