#pragma once
// A window that another program gives the player to draw into: a screen saver
// daemon's, on X11. The player draws and follows its size; its keys and mouse
// stay with whoever made it.
#include <cstdint>

struct SDL_Window;

namespace dv {

// The X window `id`, or with 0 the screen's root window, as an SDL window. Throws
// WindowError when it cannot be had (no X11 display, no such window).
SDL_Window* openGivenWindow(std::uint64_t id);

}  // namespace dv
