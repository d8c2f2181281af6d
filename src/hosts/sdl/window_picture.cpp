/*
 * Paints onto the window's own SDL surface, or onto a 32-bit shadow surface that is then blitted
 * across, and sends just the changed rectangles to the screen. Both show() and showOverlay() go
 * through target() and present(), and share a flag that tells the next show() to clear away an old
 * overlay.
 */
#include "hosts/sdl/window_picture.h"

#include <algorithm>

#include "platform/display.h"

namespace dv {

WindowPicture::~WindowPicture() {
    if (shadow_) SDL_FreeSurface(shadow_);
}

SDL_Point WindowPicture::size() const {
    SDL_Surface* const surface = SDL_GetWindowSurface(&window_);
    return surface ? SDL_Point{surface->w, surface->h} : SDL_Point{0, 0};
}

SDL_Surface* WindowPicture::target(SDL_Surface& surface) {
    if (surface.format->BytesPerPixel == 4) return &surface;
    // A display of another depth: paint in 32 bits and let SDL convert.
    if (!shadow_ || shadow_->w != surface.w || shadow_->h != surface.h) {
        // A resized window gets a new shadow. Should its creation fail, the null pointer makes
        // callers skip painting, and the next call tries again.
        if (shadow_) SDL_FreeSurface(shadow_);
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface.w, surface.h, 32, SDL_PIXELFORMAT_XRGB8888);
    }
    return shadow_;
}

void WindowPicture::present(SDL_Surface& surface, SDL_Surface& target, std::vector<SDL_Rect> changed) {
    if (&target != &surface) {
        for (SDL_Rect& rect : changed) {
            // SDL writes the clipped rectangle back into the destination it is given, so a copy
            // keeps `rect` whole for the update below.
            SDL_Rect to = rect;
            SDL_BlitSurface(&target, &rect, &surface, &to);
        }
    }
    if (!changed.empty()) SDL_UpdateWindowSurfaceRects(&window_, changed.data(), static_cast<int>(changed.size()));
}

void WindowPicture::show(const Frame& frame, const SeekBarState& bar, bool pinned) {
    // Recorded before the early returns, so shown() names the latest frame even when there was no
    // surface to paint on.
    shown_ = frame;
    SDL_Surface* const surface = SDL_GetWindowSurface(&window_);
    if (!surface) return;
    SDL_Surface* const on = target(*surface);
    if (!on) return;
    const Overlay::Clock::time_point now = Overlay::Clock::now();
    const bool over = pinned || overlay_.shown(now);
    // The overlay is drawn on the window only: where it stood, the picture is
    // painted again.
    if (over || overlay_drawn_) painter_.invalidate();
    overlay_drawn_ = over;
    std::vector<SDL_Rect> changed = painter_.paint(frame, *on);
    if (over) overlay_.draw(*on, bar, pinned, now);
    present(*surface, *on, std::move(changed));
}

void WindowPicture::showOverlay(const SeekBarState& bar, bool pinned) {
    SDL_Surface* const surface = SDL_GetWindowSurface(&window_);
    if (!surface) return;
    SDL_Surface* const on = target(*surface);
    if (!on) return;
    // The next show() then repaints the picture under the overlay, even if no overlay is due by
    // then.
    overlay_drawn_ = true;
    overlay_.draw(*on, bar, pinned, Overlay::Clock::now());
    const SeekBarLayout layout = seekBarLayout(on->w, on->h);
    present(*surface, *on, {layout.bar, SDL_Rect{0, 0, on->w, std::min(24, on->h)}});
}

void WindowPicture::keepShown() {
    // A frame already kept points into these buffers; assigning a vector from its own elements
    // would be undefined.
    if (!shown_.attributes || shown_.attributes == kept_attributes_.data()) return;
    kept_attributes_.assign(shown_.attributes, shown_.attributes + Display::width * Display::height);
    std::copy(shown_.palette, shown_.palette + kept_palette_.size(), kept_palette_.begin());
    shown_.attributes = kept_attributes_.data();
    shown_.palette = kept_palette_.data();
}

}  // namespace dv
