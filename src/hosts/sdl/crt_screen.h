#pragma once
// The monitor look in the window (--look crt): an OpenGL shader through SDL that
// draws the look (docs/picture.md) at the window's own resolution from the
// picture with its glow, which is mixed on the CPU as the recordings mix it
// (capture/formats/crt_picture.h). What the window draws over the picture (the
// overlay) goes on top at the window's resolution, never through the look.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "platform/host.h"

namespace dv {

class CrtScreen {
public:
    // The look on `window`, which was made with SDL_WINDOW_OPENGL, or nothing
    // with `why` saying what OpenGL lacked.
    static std::unique_ptr<CrtScreen> make(SDL_Window& window, Fit fit, std::string& why);
    ~CrtScreen();
    CrtScreen(const CrtScreen&) = delete;
    CrtScreen& operator=(const CrtScreen&) = delete;

    // Shows `frame` with the look, and over it what `overlay` draws on a clear
    // surface of the window's size (when given). Draws nothing new when neither
    // the frame, the overlay nor the window changed.
    void present(const Frame& frame, const std::function<void(SDL_Surface&)>* overlay);
    // The window was exposed or resized: the next present draws everything.
    void invalidate() { drawn_ = false; }

private:
    struct Gl;
    CrtScreen(SDL_Window& window, Fit fit);
    bool setUp(std::string& why);
    void upload(const Frame& frame);

    SDL_Window& window_;
    Fit fit_;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<Gl> gl_;
    bool drawn_ = false;
    bool overlay_drawn_ = false;
    bool uploaded_ = false;
    std::vector<std::uint8_t> shown_;                    // the attributes last uploaded
    std::vector<std::uint32_t> shown_palette_;
    std::vector<std::uint8_t> rgb_;                      // the picture, 3 bytes a pixel
    std::vector<std::uint8_t> glowed_;                   // with its glow
    SDL_Surface* overlay_surface_ = nullptr;
};

}  // namespace dv
