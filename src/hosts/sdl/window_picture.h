#pragma once
// What the window shows: each frame painted into the window's own surface (in
// 32 bits, through a surface of its own on a display of another depth), the
// overlay over it, and the frame last shown, kept whole when the machine that
// made it gives way to another (a seek), so that it can be painted and saved
// again meanwhile.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/overlay.h"
#include "platform/host.h"

namespace dv {

class WindowPicture {
public:
    explicit WindowPicture(SDL_Window& window) : window_(window) {}
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    // Paints `frame` with the overlay (`bar`, `pinned` as Overlay::draw takes them).
    void show(const Frame& frame, const SeekBarState& bar, bool pinned);
    // Paints the overlay alone over what the window shows.
    void showOverlay(const SeekBarState& bar, bool pinned);
    // The window was exposed or resized: everything is painted again.
    void invalidate() { painter_.invalidate(); }

    const Frame& shown() const { return shown_; }
    // Copies the frame last shown out of its machine's memory.
    void keepShown();

    Overlay& overlay() { return overlay_; }
    // The size of the window's surface, for the seek bar's layout; 0 x 0 without one.
    SDL_Point size() const;

private:
    // The surface to paint on, or nullptr.
    SDL_Surface* target(SDL_Surface& surface);
    void present(SDL_Surface& surface, SDL_Surface& target, std::vector<SDL_Rect> changed);

    SDL_Window& window_;
    FramePainter painter_;
    Overlay overlay_;
    SDL_Surface* shadow_ = nullptr;
    bool overlay_drawn_ = false;
    Frame shown_;
    std::vector<std::uint8_t> kept_attributes_;
    std::array<std::uint32_t, 16> kept_palette_{};
};

}  // namespace dv
