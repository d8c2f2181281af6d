/*
 * Works out in whole numbers where the 4:3 picture stands in a window and, one axis at a time,
 * which source pixels make up each output pixel.
 */
#include "hosts/sdl/picture_fit.h"

#include <algorithm>
#include <cstdint>

#include "platform/display.h"

namespace dv {

namespace {

constexpr int picture_width = Display::width;
constexpr int picture_height = Display::height;

}  // namespace

int fittingScale(int width, int height) {
    return std::max(1, std::min(width / picture_width, height / picture_height));
}

// In a window of 1366 x 768 the integer fit gives 640 x 480 at (363, 144), the other 1024 x 768 at
// (171, 0).
PictureRect fitPicture(int window_width, int window_height, Fit fit) {
    int width = 0;
    int height = 0;
    if (fit == Fit::Integer && window_width >= picture_width && window_height >= picture_height) {
        const int scale = fittingScale(window_width, window_height);
        width = picture_width * scale;
        height = picture_height * scale;
    } else if (window_width * picture_height <= window_height * picture_width) {
        width = window_width;
        height = window_width * picture_height / picture_width;
    } else {
        height = window_height;
        width = window_height * picture_width / picture_height;
    }
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

// For 3 output pixels from 2 source pixels, n is 2 and the taps are {0, 0}, {0, 128}, {1, 0}: only
// the middle one straddles the two blocks.
std::vector<SharpTap> sharpTaps(int size, int source_size) {
    // The whole-number enlargement at or above the size.
    const std::int64_t n = std::max<std::int64_t>(1, (size + source_size - 1) / source_size);
    std::vector<SharpTap> taps(static_cast<std::size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i) {
        // Output pixel i's centre in the enlarged picture, less half a pixel:
        // p = ((i + 1/2) * source_size / size) * n - 1/2, as numerator / (2 size).
        const std::int64_t numerator = (2 * i + 1) * source_size * n - size;
        const std::int64_t denominator = 2 * static_cast<std::int64_t>(size);
        const std::int64_t j = numerator / denominator;  // numerator >= 0
        const std::int64_t fraction = numerator % denominator;
        const int first = static_cast<int>(std::min<std::int64_t>(j / n, source_size - 1));
        const int next = static_cast<int>(std::min<std::int64_t>((j + 1) / n, source_size - 1));
        // Where both neighbours lie in one block, or past the last source pixel, the weight is 0,
        // so source pixel first + 1 exists whenever the weight is not 0.
        int weight = next == first ? 0 : static_cast<int>((fraction * 256 + denominator / 2) / denominator);
        SharpTap tap{first, weight};
        // Rounding can reach 256, a whole step; it is written as the next pixel with weight 0,
        // which keeps weights within 0 to 255.
        if (weight == 256) tap = {next, 0};
        taps[static_cast<std::size_t>(i)] = tap;
    }
    return taps;
}

}  // namespace dv
