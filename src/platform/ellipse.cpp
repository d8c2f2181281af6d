// Ellipses and arcs: the midpoint circle of the integer radius, squeezed along one
// axis by the aspect.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
// The largest angle an arc accepts: 2 pi as a single, a hair above 2 pi.
constexpr float largest_angle = 6.2831855f;

// How an aspect turns the circle into an ellipse: the offsets along one axis are
// multiplied by q256 / 256 and rounded; the other axis keeps the radius.
struct Squeeze {
    int q256 = 256;
    bool vertical = true;  // aspect <= 1 squeezes the height, above 1 the width
};

Squeeze squeezeFor(float aspect) {
    if (aspect == 1) return {};  // a circle, the most common: no arithmetic
    if (std::isnan(aspect)) illegalFunctionCall();
    // A negative aspect draws the ellipse of its magnitude: half-axes are lengths.
    const double magnitude = std::fabs(static_cast<double>(aspect));
    const double ratio = magnitude <= 1 ? magnitude : 1 / magnitude;
    return {.q256 = static_cast<int>(std::rint(ratio * 256)), .vertical = magnitude <= 1};
}

// Rounds a non-negative offset times q256 / 256 to the nearest pixel, halves up.
int squeezed(int offset, int q256) { return (offset * q256 + 128) >> 8; }

// The squeeze of an offset of either sign: the ellipse stays mirror-symmetric.
int squeezedSigned(int offset, int q256) {
    return offset < 0 ? -squeezed(-offset, q256) : squeezed(offset, q256);
}

PixelOffset squeeze(PixelOffset o, Squeeze s) {
    if (s.vertical) return {.dx = o.dx, .dy = squeezedSigned(o.dy, s.q256)};
    return {.dx = squeezedSigned(o.dx, s.q256), .dy = o.dy};
}

// The midpoint circle algorithm's walk of the octant from (0, r) to the
// diagonal: x counts up, y steps down when the decision says the midpoint is
// outside the circle.
struct MidpointWalk {
    explicit MidpointWalk(int r) : y(r), decision(1 - r) {}
    void step() {
        if (decision < 0) {
            decision += 2 * x + 3;
        } else {
            decision += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    int x = 0;
    int y = 0;
    int decision = 0;
};

// The quarter of the circle of radius r above and right of the centre, by the
// midpoint algorithm: from (r, 0) counter-clockwise to (0, r), each point once.
// The algorithm walks the octant from (0, r) to the diagonal; the quarter is
// that octant mirrored in the diagonal, then the octant itself backwards.
void circleQuadrant(int r, std::vector<PixelOffset>& quadrant) {
    // The octant has at most r + 1 steps (x counts up from 0 to at most y <= r).
    quadrant.resize(2 * static_cast<std::size_t>(r) + 2);
    PixelOffset* const first = quadrant.data();
    PixelOffset* next = first;
    for (MidpointWalk walk(r); walk.x <= walk.y; walk.step()) *next++ = {.dx = walk.y, .dy = walk.x};
    for (auto i = next - first; i-- > 0;) {
        const PixelOffset o = first[i];
        if (o.dx != o.dy) *next++ = {.dx = o.dy, .dy = o.dx};
    }
    quadrant.resize(static_cast<std::size_t>(next - first));
}

// The circle of radius r > 0 around `centre`, wholly on the screen: the same
// midpoint steps as circleQuadrant, each written at once with its eight-fold
// symmetry instead of being listed. The ends of the axes (the first step) and
// a point on the diagonal (possibly the last) are their own mirror images there,
// so they go four times, every other step eight. Returns the pixels written.
std::int64_t writeCircle(std::uint8_t* centre, int r, std::uint8_t colour) {
    constexpr int w = Display::width;
    centre[r] = colour;
    centre[-r] = colour;
    centre[r * w] = colour;
    centre[-r * w] = colour;
    std::int64_t written = 4;
    MidpointWalk walk(r);
    const int& x = walk.x;
    const int& y = walk.y;
    for (;;) {
        walk.step();
        if (x > y) return written;
        centre[x + y * w] = colour;
        centre[-x + y * w] = colour;
        centre[x - y * w] = colour;
        centre[-x - y * w] = colour;
        if (x == y) return written + 4;
        centre[y + x * w] = colour;
        centre[-y + x * w] = colour;
        centre[y - x * w] = colour;
        centre[-y - x * w] = colour;
        written += 8;
    }
}

// Writes the pixels at offsets first ... last (first >= 0) along the unsqueezed
// axis, `across` pixels off it, with their mirror images in both axes; returns
// how many distinct pixels that is. Along is the x axis when the height is
// squeezed, the y axis when the width is.
template <bool SqueezeHeight>
std::int64_t writeMirroredRuns(std::uint8_t* centre, int across, int first, int last,
                               std::uint8_t colour) {
    constexpr std::ptrdiff_t along_stride = SqueezeHeight ? 1 : Display::width;
    constexpr std::ptrdiff_t across_stride = SqueezeHeight ? Display::width : 1;
    const int length = last - first + 1;
    auto run = [&](std::uint8_t* start) {
        if constexpr (SqueezeHeight) {
            fillRun(start, colour, length);
        } else {
            for (int k = 0; k < length; ++k) start[k * along_stride] = colour;
        }
    };
    const int sides = across == 0 ? 1 : 2;
    for (int side = 0; side < sides; ++side) {
        std::uint8_t* middle = centre + (side == 0 ? -across : across) * across_stride;
        run(middle + first * along_stride);
        run(middle - last * along_stride);
    }
    return sides * (2 * std::int64_t{length} - (first == 0 ? 1 : 0));
}

// The squeezed ellipse of radius r > 0 around `centre`, wholly on the screen,
// from the midpoint steps of circleQuadrant without the list. Along the axis the
// squeeze leaves alone, the quarter's points (x, y) seen from the octant's walk
// are of two kinds: (y, squeezed x) near that axis and (x, squeezed y) near the
// other. The steps whose x squeezes to the same offset give points of one row of
// that offset, from the smallest y among them to the largest, each once: one run
// (y moves by at most 1 a step). Likewise the steps whose y squeezes to the same
// offset give the run from their first x to their last. The two kinds never share
// a pixel (the first lies beyond the octant's last y, the second within its last
// x), so the runs and their mirror images are the quarter's points written once:
// the same pixels, and the same count, as the list.
template <bool SqueezeHeight>
std::int64_t writeEllipse(std::uint8_t* centre, int r, int q256, std::uint8_t colour) {
    std::int64_t written = 0;
    MidpointWalk walk(r);
    const int& x = walk.x;
    const int& y = walk.y;
    int near_across = 0;  // the points near the unsqueezed axis: the squeezed x,
    int near_first = r;   // and y at the first step that has it
    int near_last = r;
    int far_across = squeezed(r, q256);  // the others: the squeezed y,
    int far_first = 0;                   // and the first and last x that have it
    int far_last = 0;
    for (;;) {
        const int x_across = squeezed(x, q256);
        if (x_across != near_across) {
            written += writeMirroredRuns<SqueezeHeight>(centre, near_across, near_last, near_first,
                                                        colour);
            near_across = x_across;
            near_first = y;
        }
        near_last = y;
        // On the diagonal the two kinds are one point, taken as the first kind.
        if (x != y) {
            const int y_across = squeezed(y, q256);
            if (y_across != far_across) {
                written += writeMirroredRuns<SqueezeHeight>(centre, far_across, far_first,
                                                            far_last, colour);
                far_across = y_across;
                far_first = x;
            }
            far_last = x;
        }
        walk.step();
        if (x > y) break;
    }
    written += writeMirroredRuns<SqueezeHeight>(centre, near_across, near_last, near_first, colour);
    written += writeMirroredRuns<SqueezeHeight>(centre, far_across, far_first, far_last, colour);
    return written;
}

// Squeezed ellipses up to this radius are kept as lists of pixels; larger ones,
// whose outlines are mostly runs, are written as runs each time.
constexpr int largest_listed_radius = 32;

// The squeezed ellipse's pixels as offsets from its centre, each once: the
// points of circleQuadrant squeezed and mirrored as writeQuadrants takes them.
void listEllipse(int r, Squeeze s, std::vector<PixelOffset>& quadrant,
                 std::vector<std::int32_t>& offsets) {
    circleQuadrant(r, quadrant);
    offsets.clear();
    const auto add = [&](int dx, int dy) { offsets.push_back(dy * Display::width + dx); };
    PixelOffset last{.dx = -1, .dy = -1};  // offsets in a quarter are never negative
    for (const PixelOffset point : quadrant) {
        const PixelOffset o = squeeze(point, s);
        if (o == last) continue;
        last = o;
        add(o.dx, -o.dy);
        if (o.dx != 0) add(-o.dx, -o.dy);
        if (o.dy != 0) {
            add(o.dx, o.dy);
            if (o.dx != 0) add(-o.dx, o.dy);
        }
    }
}

// Writes a quarter, squeezed, and its three mirror images, each pixel once,
// clipped. Along a quarter the offsets change monotonically, so the points that
// squeeze onto one pixel are neighbours: a point equal to the one before is
// skipped. Points on an axis are their own mirror image there.
std::int64_t writeQuadrants(std::uint8_t* pixels, int cx, int cy,
                            const std::vector<PixelOffset>& quadrant, Squeeze s,
                            std::uint8_t colour) {
    std::int64_t written = 0;
    auto plot = [&](int x, int y) {
        if (!onScreen(x, y)) return;
        pixels[y * Display::width + x] = colour;
        ++written;
    };
    PixelOffset last{.dx = -1, .dy = -1};  // offsets in a quarter are never negative
    for (const PixelOffset point : quadrant) {
        const PixelOffset o = squeeze(point, s);
        if (o == last) continue;
        last = o;
        plot(cx + o.dx, cy - o.dy);
        if (o.dx != 0) plot(cx - o.dx, cy - o.dy);
        if (o.dy != 0) {
            plot(cx + o.dx, cy + o.dy);
            if (o.dx != 0) plot(cx - o.dx, cy + o.dy);
        }
    }
    return written;
}

// The whole circle as one counter-clockwise sequence starting at angle 0, read
// from its first quarter (which has `per_quarter` + 1 points, both axis ends).
PixelOffset circlePoint(const std::vector<PixelOffset>& quadrant, int per_quarter,
                            int index) {
    const int quarter = index / per_quarter;
    const int k = index % per_quarter;
    const PixelOffset forward = quadrant[k];
    const PixelOffset backward = quadrant[per_quarter - k];
    switch (quarter) {
        case 0: return forward;
        case 1: return {.dx = -backward.dx, .dy = backward.dy};
        case 2: return {.dx = -forward.dx, .dy = -forward.dy};
        default: return {.dx = backward.dx, .dy = -backward.dy};
    }
}

double angleOf(PixelOffset o) {
    const double angle = std::atan2(static_cast<double>(o.dy), static_cast<double>(o.dx));
    return angle < 0 ? angle + two_pi : angle;
}

// The index of the circle point whose angle is nearest `angle` (0 <= angle < 2 pi).
int nearestPoint(const std::vector<PixelOffset>& quadrant, int per_quarter, double angle) {
    const int count = 4 * per_quarter;
    // The circle's points run counter-clockwise from angle 0, so their angles rise:
    // a binary search finds the first point at or beyond `angle`.
    int after = 0;
    for (int span = count; span > 0;) {
        const int half = span / 2;
        if (angleOf(circlePoint(quadrant, per_quarter, after + half)) < angle) {
            after += half + 1;
            span -= half + 1;
        } else {
            span = half;
        }
    }
    if (after == 0) return 0;  // the angle is 0, where point 0 lies
    const int before = after - 1;
    const double after_angle =
        after == count ? two_pi : angleOf(circlePoint(quadrant, per_quarter, after));
    const double before_angle = angleOf(circlePoint(quadrant, per_quarter, before));
    if (after_angle - angle < angle - before_angle) return after % count;
    return before;
}

// The on-screen pixels of an arc of the circle whose first quarter is given, as
// sorted screen offsets, each once. The arc runs counter-clockwise from the
// circle point nearest the start angle to the one nearest the end angle; when
// both are the same point, a sweep of more than half a turn means the whole
// circle. Points of the upper and lower half can squeeze onto the same pixel
// without being neighbours in the sequence, hence the sort.
void arcPixels(int cx, int cy, const std::vector<PixelOffset>& quadrant, double from, double to,
               Squeeze s, std::vector<std::int32_t>& pixels) {
    double sweep = to - from;
    if (sweep < 0) sweep += two_pi;
    const int per_quarter = static_cast<int>(quadrant.size()) - 1;
    const int count = 4 * per_quarter;
    const int first = nearestPoint(quadrant, per_quarter, std::fmod(from, two_pi));
    const int last = nearestPoint(quadrant, per_quarter, std::fmod(to, two_pi));
    const int length =
        first == last && sweep > std::numbers::pi ? count : (last - first + count) % count + 1;
    pixels.clear();
    for (int k = 0; k < length; ++k) {
        const PixelOffset o = squeeze(circlePoint(quadrant, per_quarter, (first + k) % count), s);
        const int x = cx + o.dx;
        const int y = cy - o.dy;
        if (onScreen(x, y)) pixels.push_back(y * Display::width + x);
    }
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
}

double arcAngle(float angle) {
    if (std::isnan(angle) || std::fabs(angle) > largest_angle) illegalFunctionCall();
    // A negative angle is taken by its magnitude.
    return std::fabs(static_cast<double>(angle));
}

}  // namespace

DrawWork Display::drawEllipse(float cx, float cy, float radius, float colour, float aspect) {
    const int x = wholeArgument(cx);
    const int y = wholeArgument(cy);
    const int r = wholeArgument(radius);
    const auto attribute = static_cast<std::uint8_t>(attributeArgument(colour));
    if (r < 0) illegalFunctionCall();
    const auto inside = [](int x, int y, PixelOffset half) {
        return x - half.dx >= 0 && x + half.dx < width && y - half.dy >= 0 && y + half.dy < height;
    };
    // The two commonest cases go first: a circle wholly on the screen (the stars'
    // dots, the walkers' heads), and a squeezed ellipse of a shape drawn before,
    // wholly on the screen, whose pixels are known without the squeeze or the walk.
    if (aspect == 1 && r > 0 && inside(x, y, {.dx = r, .dy = r})) {
        return {.scattered_pixels = writeCircle(row(y) + x, r, attribute), .run_pixels = 0};
    }
    EllipseShape& shape = ellipse_shapes_.slotFor(r, std::bit_cast<std::uint32_t>(aspect));
    if (shape.radius == r && shape.aspect_bits == std::bit_cast<std::uint32_t>(aspect) &&
        inside(x, y, shape.half)) {
        std::uint8_t* const centre = row(y) + x;
        for (const std::int32_t offset : shape.offsets) centre[offset] = attribute;
        return {.scattered_pixels = std::ssize(shape.offsets), .run_pixels = 0};
    }
    const Squeeze s = squeezeFor(aspect);
    const PixelOffset half = squeeze({.dx = r, .dy = r}, s);
    if (x + half.dx < 0 || x - half.dx >= width || y + half.dy < 0 || y - half.dy >= height) {
        return {};
    }
    if (inside(x, y, half) && r > 0) {
        std::uint8_t* const centre = row(y) + x;
        std::int64_t written = 0;
        if (s.q256 == 256) {
            written = writeCircle(centre, r, attribute);
        } else if (r <= largest_listed_radius) {
            listEllipse(r, s, outline_, shape.offsets);
            shape.radius = r;
            shape.aspect_bits = std::bit_cast<std::uint32_t>(aspect);
            shape.half = half;
            for (const std::int32_t offset : shape.offsets) centre[offset] = attribute;
            written = std::ssize(shape.offsets);
        } else if (s.vertical) {
            written = writeEllipse<true>(centre, r, s.q256, attribute);
        } else {
            written = writeEllipse<false>(centre, r, s.q256, attribute);
        }
        return {.scattered_pixels = written, .run_pixels = 0};
    }
    circleQuadrant(r, outline_);
    return {.scattered_pixels = writeQuadrants(pixels_.data(), x, y, outline_, s, attribute),
            .run_pixels = 0};
}

DrawWork Display::drawArc(float cx, float cy, float radius, float colour, float start, float end,
                          float aspect) {
    const int x = wholeArgument(cx);
    const int y = wholeArgument(cy);
    const int r = wholeArgument(radius);
    const auto attribute = static_cast<std::uint8_t>(attributeArgument(colour));
    const double from = arcAngle(start);
    const double to = arcAngle(end);
    if (r < 0) illegalFunctionCall();
    const Squeeze s = squeezeFor(aspect);
    const PixelOffset half = squeeze({.dx = r, .dy = r}, s);
    if (x + half.dx < 0 || x - half.dx >= width || y + half.dy < 0 || y - half.dy >= height) {
        return {};
    }
    if (r == 0) {
        row(y)[x] = attribute;
        return {.scattered_pixels = 1, .run_pixels = 0};
    }
    circleQuadrant(r, outline_);
    arcPixels(x, y, outline_, from, to, s, arc_pixels_);
    for (const std::int32_t pixel : arc_pixels_) pixels_[pixel] = attribute;
    return {.scattered_pixels = static_cast<std::int64_t>(arc_pixels_.size()), .run_pixels = 0};
}

}  // namespace dv
