#pragma once
// Full screen on the desktop, and back.
#include <SDL.h>

namespace dv {

// Full screen on the desktop, or back to the window `windowed` (which entering
// keeps). Without a window manager nothing moves or sizes the window but the
// player: it covers the display itself, and takes its place and size again.
void setFullScreen(SDL_Window& window, bool full, SDL_Rect& windowed);

}  // namespace dv
