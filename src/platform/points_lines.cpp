// Points and lines.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

namespace {

// Bresenham's walk along the major axis from m1 to m2 (m1 < m2) while the minor
// coordinate goes from n1 to n2, |n2 - n1| <= m2 - m1. At step k the minor
// coordinate is n1 + k * (n2 - n1) / (m2 - m1) rounded to the nearest whole
// number, halves towards the start, as the classic integer form rounds them.
// Only the steps inside [0, major_limit) x [0, minor_limit) are written; a pixel's
// address is m * major_stride + n * minor_stride.
std::int64_t walkLine(std::uint8_t* pixels, int m1, int n1, int m2, int n2, int major_limit,
                      int minor_limit, std::ptrdiff_t major_stride, std::ptrdiff_t minor_stride,
                      std::uint8_t colour) {
    const std::int64_t run = m2 - m1;
    const std::int64_t rise = std::abs(n2 - n1);
    const int step = n2 >= n1 ? 1 : -1;
    const int m_first = std::max(m1, 0);
    const int m_last = std::min(m2, major_limit - 1);
    // The numerator 2 * k * rise + run - 1 over 2 * run gives the minor offset.
    const std::int64_t k_first = m_first - m1;
    std::int64_t numerator = 2 * k_first * rise + run - 1;
    int n = n1 + step * static_cast<int>(numerator / (2 * run));
    std::int64_t remainder = numerator % (2 * run);
    std::int64_t written = 0;
    for (int m = m_first; m <= m_last; ++m) {
        if (n >= 0 && n < minor_limit) {
            pixels[m * major_stride + n * minor_stride] = colour;
            ++written;
        }
        remainder += 2 * rise;
        if (remainder >= 2 * run) {
            remainder -= 2 * run;
            n += step;
        }
    }
    return written;
}

std::int64_t horizontalLine(std::uint8_t* pixels, int x1, int x2, int y, std::uint8_t colour) {
    const int first = std::max(x1, 0);
    const int last = std::min(x2, Display::width - 1);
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
    if (std::max(ax, bx) < 0 || std::min(ax, bx) >= width || std::max(ay, by) < 0 ||
        std::min(ay, by) >= height) {
        return {};
    }
    // Both directions draw the same pixels: the walk always starts at the lower
    // end of the major axis. Straight lines are spans, yet count as single pixels.
    const bool x_major = std::abs(bx - ax) >= std::abs(by - ay);
    if (x_major ? ax > bx : ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    std::int64_t written = 0;
    if (ay == by) {
        written = horizontalLine(pixels_.data(), ax, bx, ay, attribute);
    } else if (ax == bx) {
        written = verticalLine(pixels_.data(), ax, ay, by, attribute);
    } else if (x_major) {
        written = walkLine(pixels_.data(), ax, ay, bx, by, width, height, 1, width, attribute);
    } else {
        written = walkLine(pixels_.data(), ay, ax, by, bx, height, width, width, 1, attribute);
    }
    return {.scattered_pixels = written, .run_pixels = 0};
}

}  // namespace dv
