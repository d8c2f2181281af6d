#pragma once
// Paints presented frames into a window's 32-bit surface: the 640 x 480 picture
// at the largest whole-number scale that fits the window, nearest-neighbour,
// centred with black bars; a window smaller than the picture shows it shrunk,
// still at 4:3. Only the rows that changed since the last paint are painted again,
// which keeps a mostly still picture cheap.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"

namespace dv {

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The largest whole-number scale at which the picture fits in the given size, at least 1.
int fittingScale(int width, int height);

// Where the picture stands in a window of the given size.
PictureRect fitPicture(int window_width, int window_height);

class FramePainter {
public:
    // Paints what changed in `frame` into `surface` (4 bytes per pixel) and returns
    // the rectangles it changed, ready for SDL_UpdateWindowSurfaceRects. A surface
    // of another size, or a new palette, repaints everything.
    const std::vector<SDL_Rect>& paint(const Frame& frame, SDL_Surface& surface);

    // Forgets what the surface shows, so that the next paint repaints everything.
    void invalidate() { painted_ = false; }

private:
    void layOut(const SDL_Surface& surface);
    void paintRows(const Frame& frame, SDL_Surface& surface, int first_row, int end_row);

    bool painted_ = false;
    int surface_width_ = 0;
    int surface_height_ = 0;
    PictureRect picture_;
    std::vector<int> source_x_;                       // for each column of the picture
    std::vector<std::uint8_t> shown_;                 // the attributes last painted
    std::vector<std::uint32_t> shown_colours_;        // the palette last painted, mapped
    std::vector<std::uint32_t> colours_;
    std::vector<SDL_Rect> changed_;
};

}  // namespace dv
