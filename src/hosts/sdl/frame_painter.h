#pragma once
// Paints presented frames into a window's 32-bit surface, fitted as the window
// asks (picture_fit.h), centred with black bars. Only the rows that changed since
// the last paint are painted again, which keeps a mostly still picture cheap.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "hosts/sdl/picture_fit.h"
#include "platform/display.h"
#include "platform/host.h"

namespace dv {

class FramePainter {
public:
    explicit FramePainter(Fit fit = Fit::Sharp) : fit_(fit) {}

    // Paints what changed in `frame` into `surface` (4 bytes per pixel) and returns
    // the rectangles it changed, ready for SDL_UpdateWindowSurfaceRects. A surface
    // of another size, or a new palette, repaints everything.
    const std::vector<SDL_Rect>& paint(const Frame& frame, SDL_Surface& surface);

    // Forgets what the surface shows, so that the next paint repaints everything.
    void invalidate() { painted_ = false; }

private:
    void layOut(const SDL_Surface& surface);
    void paintRows(const Frame& frame, SDL_Surface& surface, int first_row, int end_row);
    void paintSharpRows(const Frame& frame, SDL_Surface& surface, int first_row, int end_row);
    // Row `source_row` of the frame across the picture's width.
    const std::uint32_t* across(const Frame& frame, int source_row);

    Fit fit_;
    bool painted_ = false;
    bool blends_ = false;                              // the sharp fit at a size that is no whole multiple
    int surface_width_ = 0;
    int surface_height_ = 0;
    PictureRect picture_;
    std::vector<int> source_x_;                       // for each column of the picture
    std::vector<SharpTap> columns_;                   // the sharp fit's columns and rows
    std::vector<SharpTap> rows_;
    std::vector<int> reaching_;                       // per source pixel, the first column reading it or beyond
    std::vector<std::uint32_t> across_;               // two source rows made across
    int across_rows_[2] = {-1, -1};
    std::vector<std::uint8_t> shown_;                 // the attributes last painted
    std::vector<std::uint32_t> shown_colours_;        // the palette last painted, mapped
    std::vector<std::uint32_t> colours_;
    std::vector<SDL_Rect> changed_;
};

}  // namespace dv
