// Points and lines.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

namespace {

// A Bresenham walk in progress: the pixel at (m, n) of the major and minor axes,
// with the error term that decides when n steps.
struct Walk {
    int m = 0;
    int m_last = 0;
    int n = 0;
    int remainder = 0;
    int rise2 = 0;  // twice the rise: added at each step
    int run2 = 0;   // twice the run: the error term's limit
    int step = 1;   // the minor step, 1 or -1
};

// Writes the walk's pixels from m to m_last; with Clip, only those whose minor
// coordinate is inside [0, minor_limit). The pixel's offset moves with the walk
// (off the screen, while clipped, it is not used).
template <bool Clip>
std::int64_t walkSteps(std::uint8_t* pixels, Walk w, int minor_limit,
                       std::ptrdiff_t major_stride, std::ptrdiff_t minor_stride,
                       std::uint8_t colour) {
    std::ptrdiff_t offset = w.m * major_stride + w.n * minor_stride;
    const std::ptrdiff_t minor_step = w.step * minor_stride;
    std::int64_t written = 0;
    for (int m = w.m; m <= w.m_last; ++m) {
        if (!Clip || (w.n >= 0 && w.n < minor_limit)) {
            pixels[offset] = colour;
            ++written;
        }
        offset += major_stride;
        w.remainder += w.rise2;
        // A minor step without a branch: lines of most slopes step irregularly.
        const bool carry = w.remainder >= w.run2;
        w.remainder -= carry ? w.run2 : 0;
        offset += carry ? minor_step : 0;
        if constexpr (Clip) w.n += carry ? w.step : 0;
    }
    return written;
}

// Bresenham's walk along the major axis from m1 to m2 (m1 < m2) while the minor
// coordinate goes from n1 to n2, |n2 - n1| <= m2 - m1. At step k the minor
// coordinate is n1 + k * (n2 - n1) / (m2 - m1) rounded to the nearest whole
// number, halves towards the start, as the classic integer form rounds them.
// Only the steps inside [0, major_limit) x [0, minor_limit) are written; a pixel's
// address is m * major_stride + n * minor_stride.
std::int64_t walkLine(std::uint8_t* pixels, int m1, int n1, int m2, int n2, int major_limit,
                      int minor_limit, std::ptrdiff_t major_stride, std::ptrdiff_t minor_stride,
                      std::uint8_t colour) {
    const int run = m2 - m1;
    const int rise = std::abs(n2 - n1);
    Walk w{.m = std::max(m1, 0),
           .m_last = std::min(m2, major_limit - 1),
           .n = n1,
           .remainder = run - 1,
           .rise2 = 2 * rise,
           .run2 = 2 * run,
           .step = n2 >= n1 ? 1 : -1};
    // The numerator 2 * k * rise + run - 1 over 2 * run gives the minor offset at
    // step k; a line that enters the screen part-way starts from there.
    const std::int64_t k_first = w.m - m1;
    if (k_first > 0) {
        const std::int64_t numerator = 2 * k_first * rise + run - 1;
        w.n += w.step * static_cast<int>(numerator / w.run2);
        w.remainder = static_cast<int>(numerator % w.run2);
    }
    // The minor coordinate stays between n1 and n2: when both are on the screen,
    // no step needs the test.
    if (std::min(n1, n2) >= 0 && std::max(n1, n2) < minor_limit) {
        return walkSteps<false>(pixels, w, minor_limit, major_stride, minor_stride, colour);
    }
    return walkSteps<true>(pixels, w, minor_limit, major_stride, minor_stride, colour);
}

// The row y from x1 to x2 (x1 <= x2), clipped; one span.
std::int64_t horizontalLine(std::uint8_t* pixels, int x1, int x2, int y, std::uint8_t colour) {
    const int first = std::max(x1, 0);
    const int last = std::min(x2, Display::width - 1);
    if (y < 0 || y >= Display::height || first > last) return 0;
    fillRun(pixels + y * Display::width + first, colour, last - first + 1);
    return last - first + 1;
}

std::int64_t verticalLine(std::uint8_t* pixels, int x, int y1, int y2, std::uint8_t colour) {
    const int first = std::max(y1, 0);
    const int last = std::min(y2, Display::height - 1);
    for (std::uint8_t* p = pixels + first * Display::width + x;
         p <= pixels + last * Display::width + x; p += Display::width) {
        *p = colour;
    }
    return last - first + 1;
}

}  // namespace

DrawWork Display::plotPoint(float x, float y, float colour) {
    // A point on the screen in a valid colour rules out every fault and every clip
    // at once: one test. The others take the tests in their order.
    const int on_x = nearestWhole(x);
    const int on_y = nearestWhole(y);
    const int on_colour = nearestWhole(colour);
    if ((static_cast<unsigned>(on_x) < width) & (static_cast<unsigned>(on_y) < height) &
        (static_cast<unsigned>(on_colour) <= 15)) [[likely]] {
        row(on_y)[on_x] = static_cast<std::uint8_t>(on_colour);
        return {.scattered_pixels = 1, .run_pixels = 0};
    }
    const int px = wholeArgument(x);
    const int py = wholeArgument(y);
    const int attribute = attributeArgument(colour);
    if (!onScreen(px, py)) return {};
    row(py)[px] = static_cast<std::uint8_t>(attribute);
    return {.scattered_pixels = 1, .run_pixels = 0};
}

DrawWork Display::drawLine(float x1, float y1, float x2, float y2, float colour) {
    int ax = wholeArgument(x1);
    int ay = wholeArgument(y1);
    int bx = wholeArgument(x2);
    int by = wholeArgument(y2);
    const auto attribute = static_cast<std::uint8_t>(attributeArgument(colour));
    // Straight lines are spans, yet count as single pixels. The horizontal ones,
    // the most common, are sorted out first.
    if (ay == by) {
        const std::int64_t written =
            horizontalLine(pixels_.data(), std::min(ax, bx), std::max(ax, bx), ay, attribute);
        return {.scattered_pixels = written, .run_pixels = 0};
    }
    if (std::max(ax, bx) < 0 || std::min(ax, bx) >= width || std::max(ay, by) < 0 ||
        std::min(ay, by) >= height) {
        return {};
    }
    // Both directions draw the same pixels: the walk always starts at the lower
    // end of the major axis.
    const bool x_major = std::abs(bx - ax) >= std::abs(by - ay);
    if (x_major ? ax > bx : ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    std::int64_t written = 0;
    if (ax == bx) {
        written = verticalLine(pixels_.data(), ax, ay, by, attribute);
    } else if (x_major) {
        written = walkLine(pixels_.data(), ax, ay, bx, by, width, height, 1, width, attribute);
    } else {
        written = walkLine(pixels_.data(), ay, ax, by, bx, height, width, width, 1, attribute);
    }
    return {.scattered_pixels = written, .run_pixels = 0};
}

}  // namespace dv
