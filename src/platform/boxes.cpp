// Filled boxes.
#include <algorithm>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

DrawWork Display::fillBox(float x1, float y1, float x2, float y2, float colour) {
    const int ax = wholeArgument(x1);
    const int ay = wholeArgument(y1);
    const int bx = wholeArgument(x2);
    const int by = wholeArgument(y2);
    // The colour is checked before any clipping, so a bad attribute faults even for a box wholly
    // off the screen.
    const int attribute = attributeArgument(colour);
    // Corners may come in either order; x from 700 to 630 gives left 630 and right 639, a span of
    // 10.
    const int left = std::max(std::min(ax, bx), 0);
    const int right = std::min(std::max(ax, bx), width - 1);
    const int top = std::max(std::min(ay, by), 0);
    const int bottom = std::min(std::max(ay, by), height - 1);
    // A box wholly off one side leaves its bounds crossed, as x 650 to 700 gives left 650, right
    // 639.
    if (left > right || top > bottom) return {};
    // One span per row.
    const int span = right - left + 1;
    fillRows(row(top) + left, static_cast<std::uint8_t>(attribute), span, bottom - top + 1);
    return {.scattered_pixels = 0, .run_pixels = std::int64_t{span} * (bottom - top + 1)};
}

}  // namespace dv
