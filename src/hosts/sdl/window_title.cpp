/*
 * Builds the title from the state's flags and hands it to SDL when that state differs from the
 * last one shown.
 */
#include "hosts/sdl/window_title.h"

#include <cstdio>

namespace dv {

std::string windowTitle(const TitleState& state) {
    std::string title = "dangavilkiai";
    if (state.seeking) title += " [seeking]";
    if (state.paused) title += " [paused]";
    if (state.halted) title += " [halted]";
    if (state.stopped) title += " [stopped: press a key]";
    // %g drops trailing zeros: 2.0 gives " [2x]", 0.5 gives " [0.5x]".
    if (state.rate != 1.0) {
        char text[32];
        std::snprintf(text, sizeof text, " [%gx]", state.rate);
        title += text;
    }
    if (state.recording) title += " [rec]";
    return title;
}

void WindowTitle::show(SDL_Window& window, const TitleState& state) {
    // Empty at first, so the first call sets the title.
    if (shown_ == state) return;
    shown_ = state;
    SDL_SetWindowTitle(&window, windowTitle(state).c_str());
}

}  // namespace dv
