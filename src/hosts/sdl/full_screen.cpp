/*
 * Saves the window's rectangle on the way into full screen and puts it back on leaving, setting
 * place and size itself besides asking SDL.
 */
#include "hosts/sdl/full_screen.h"

namespace dv {

void setFullScreen(SDL_Window& window, bool full, SDL_Rect& windowed) {
    SDL_Rect display{};
    const int index = SDL_GetWindowDisplayIndex(&window);
    if (full) {
        // Read before the window is moved, or the display's bounds would be saved instead.
        SDL_GetWindowPosition(&window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(&window, &windowed.w, &windowed.h);
        if (index >= 0 && SDL_GetDisplayBounds(index, &display) == 0) {
            SDL_SetWindowPosition(&window, display.x, display.y);
            SDL_SetWindowSize(&window, display.w, display.h);
        }
        SDL_SetWindowFullscreen(&window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(&window, 0);
    // A zero size means no rectangle was saved, so there is nothing to restore.
    if (windowed.w > 0 && windowed.h > 0) {
        SDL_SetWindowSize(&window, windowed.w, windowed.h);
        SDL_SetWindowPosition(&window, windowed.x, windowed.y);
    }
}

}  // namespace dv
