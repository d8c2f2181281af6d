#pragma once
// Where the 640 x 480 picture stands in a window or on a screen, and how each of
// its rows and columns is made from the show's pixels.
//
// The sharp fit (the default) takes the largest 4:3 rectangle that fits and
// draws it as the picture enlarged by the whole number at or above that size,
// nearest-neighbour, then scaled down to it linearly: each pixel of the show is
// a block of its own colour, and only where a block's edge falls inside a pixel
// of the screen is that pixel a blend of the two. The integer fit takes the
// largest whole-number scale, nearest-neighbour, with black bars. A window
// smaller than 640 x 480 shows the picture shrunk, 4:3, with either.
#include <cstdint>
#include <vector>

#include "capture/capture.h"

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
PictureRect fitPicture(int window_width, int window_height, Fit fit);

// How one output pixel along an axis is made: from source pixel `first`, and
// `weight` 256ths of the one after it (0 inside a block).
struct SharpTap {
    int first = 0;
    int weight = 0;
    bool operator==(const SharpTap&) const = default;
};

// The taps of `size` output pixels showing `source_size` source pixels, by the
// sharp method; at a whole multiple every weight is 0.
std::vector<SharpTap> sharpTaps(int size, int source_size);

}  // namespace dv
