#pragma once
// The monitor look on the CPU (docs/picture.md describes it): the picture as a
// VGA monitor of the period showed it, its 480 lines drawn by a beam with dark
// gaps between them, a triad of phosphor stripes, the beam's slight blur across
// each line and a glow around bright pixels, at the same average brightness as
// the plain picture. The window's and the page's shaders compute the same; the
// recordings (--video-look crt) use the table-driven rows below.
//
// Pictures here are 640 x 480 RGB, 3 bytes a pixel, rows top down.
#include <array>
#include <cstddef>
#include <cstdint>

#include "capture/capture.h"
#include "platform/display.h"

namespace dv {

struct CrtLook {
    // The glow's share of what the beam draws; the glow is the picture blurred by
    // [1 4 6 4 1] / 16 across and down.
    static constexpr int glow_quarters = 1;
    // How steeply the beam moves from one pixel's colour to the next (1 would be
    // linear across the whole pixel, larger is sharper).
    static constexpr double beam_sharpness = 2.0;
    // How deep the gaps between lines are for a dark colour (bright lines widen
    // and fill them, so that no colour gets darker on average).
    static constexpr double scanline_depth = 0.85;
    // How strongly each output column favours its phosphor's channel.
    static constexpr double mask_depth = 0.3;
};

constexpr int crt_width = Display::width;
constexpr int crt_height = Display::height;

// mixCrtGlow (capture.h) makes the glowed picture (what the beam draws): each
// pixel three quarters itself and a quarter the picture blurred, rounded.

// The look at `width` x `height` (3 bytes a pixel, rows of 3 * width bytes) from
// the glowed picture, by the definition in floating point: what the shaders
// compute for each pixel.
void drawCrtReference(const std::uint8_t* glowed, int width, int height, std::uint8_t* out);

// The look at a whole-number scale for the recordings, by tables: the same as
// the definition to within two steps of 255.
class CrtRows {
public:
    static constexpr int max_scale = 4;
    explicit CrtRows(int scale);

    int scale() const { return scale_; }
    // The beam's values along row `y` of `glowed`, 640 * scale RGB pixels: what
    // each of the line's output rows is shaded from.
    void beam(const std::uint8_t* glowed, int y, std::uint8_t* out) const;
    // What output row `m` shows of a beam value on a column whose stripe is (or
    // is not) the channel's own.
    std::uint8_t toneOf(int m, bool own_stripe, int value) const { return tone_[m][own_stripe ? 1 : 0][value]; }
    // The `scale` output rows that row `y` of `glowed` becomes, `pitch` bytes apart.
    void draw(const std::uint8_t* glowed, int y, std::uint8_t* out, std::ptrdiff_t pitch) const;

private:
    // Output row `m` (below the scale) of a line from its beam's values, 640 *
    // scale RGB pixels.
    void shade(const std::uint8_t* beam, int m, std::uint8_t* out) const;

    int scale_;
    // For each column within a source pixel: which neighbour the beam blends
    // towards (-1 or 0 for the pixel on the left) and its weight in 256ths.
    std::array<int, max_scale> left_{};
    std::array<int, max_scale> weight_{};
    // For each row within a line and whether the column's stripe is the
    // channel's own: the output value of each beam value.
    std::array<std::array<std::array<std::uint8_t, 256>, 2>, max_scale> tone_{};
};

}  // namespace dv
