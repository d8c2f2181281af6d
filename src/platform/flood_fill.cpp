// Flood fill: the scanline algorithm with a stack of spans.
#include <bit>
#include <cstring>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

namespace {

static_assert(std::endian::native == std::endian::little, "row scans read bytes in words");

constexpr std::uint64_t low_bits = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// First x in [x, last] whose pixel has the colour, or last + 1. Most runs of the
// show's fills are short: the first eight pixels are tested in one word (the
// lowest byte flagged by the zero-byte test is the first match), longer runs are
// left to memchr.
int findColour(const std::uint8_t* row, int x, int last, std::uint8_t colour) {
    if (x + 8 <= last + 1) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + x, sizeof word);
        const std::uint64_t zero_where_equal = word ^ (low_bits * colour);
        const std::uint64_t flags = (zero_where_equal - low_bits) & ~zero_where_equal & high_bits;
        if (flags != 0) return x + std::countr_zero(flags) / 8;
        x += 8;
    }
    if (x > last) return last + 1;
    const void* found = std::memchr(row + x, colour, last - x + 1);
    return found ? static_cast<int>(static_cast<const std::uint8_t*>(found) - row) : last + 1;
}

// First x in [x, last] whose pixel has another colour, or last + 1. Reads eight
// pixels at a time: the first byte that differs is the lowest set byte.
int findOther(const std::uint8_t* row, int x, int last, std::uint8_t colour) {
    const std::uint64_t same = low_bits * colour;
    for (; x + 8 <= last + 1; x += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + x, sizeof word);
        if (word != same) return x + std::countr_zero(word ^ same) / 8;
    }
    while (x <= last && row[x] == colour) ++x;
    return x;
}

// The leftmost x' <= x such that no pixel from x' to x has the colour (row[x]
// itself has another colour). Reads eight pixels at a time going left, with the
// exact zero-byte test, so that the highest flagged byte is the match nearest x.
int extendLeft(const std::uint8_t* row, int x, std::uint8_t colour) {
    constexpr std::uint64_t low_seven = 0x7F7F7F7F7F7F7F7FULL;
    for (; x >= 8; x -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + x - 8, sizeof word);
        const std::uint64_t zero_where_equal = word ^ (low_bits * colour);
        const std::uint64_t flags =
            ~(((zero_where_equal & low_seven) + low_seven) | zero_where_equal | low_seven);
        if (flags != 0) return x - 8 + (63 - std::countl_zero(flags)) / 8 + 1;
    }
    while (x > 0 && row[x - 1] != colour) --x;
    return x;
}

// Smith's scanline fill from (x, y), whose pixel is not the colour. The fill
// colour is also the border, so a painted pixel is a border pixel and nothing is
// visited twice. Each span on the stack is a stretch of a row to scan, with the
// direction it was reached from; a filled run pushes the row beyond it, and the
// row back towards its parent only where it overhangs the parent. Returns the
// number of pixels filled.
std::int64_t scanlineFill(std::uint8_t* screen, int x, int y, std::uint8_t colour,
                          std::vector<FillSpan>& stack) {
    std::int64_t filled = 0;
    stack.clear();
    stack.push_back({.x1 = x, .x2 = x, .y = y, .dy = 1});
    stack.push_back({.x1 = x, .x2 = x, .y = y - 1, .dy = -1});
    while (!stack.empty()) {
        auto [x1, x2, sy, dy] = stack.back();
        stack.pop_back();
        if (sy < 0 || sy >= Display::height) continue;
        std::uint8_t* pixels = screen + sy * Display::width;
        int run_start = x1;
        if (pixels[x1] != colour) {
            run_start = extendLeft(pixels, x1, colour);
            fillRun(pixels + run_start, colour, x1 - run_start);
            filled += x1 - run_start;
            if (run_start < x1) {
                stack.push_back({.x1 = run_start, .x2 = x1 - 1, .y = sy - dy, .dy = -dy});
            }
        }
        while (x1 <= x2) {
            const int run_end = findColour(pixels, x1, Display::width - 1, colour);
            fillRun(pixels + x1, colour, run_end - x1);
            filled += run_end - x1;
            x1 = run_end;
            if (x1 > run_start) {
                stack.push_back({.x1 = run_start, .x2 = x1 - 1, .y = sy + dy, .dy = dy});
            }
            if (x1 - 1 > x2) {
                stack.push_back({.x1 = x2 + 1, .x2 = x1 - 1, .y = sy - dy, .dy = -dy});
            }
            x1 = findOther(pixels, x1 + 1, x2, colour);
            run_start = x1;
        }
    }
    return filled;
}

}  // namespace

DrawWork Display::floodFill(float x, float y, float colour) {
    const int seed_x = wholeArgument(x);
    const int seed_y = wholeArgument(y);
    const auto attribute = static_cast<std::uint8_t>(attributeArgument(colour));
    if (!onScreen(seed_x, seed_y) || row(seed_y)[seed_x] == attribute) return {};
    const std::int64_t filled = scanlineFill(pixels_.data(), seed_x, seed_y, attribute, fill_stack_);
    return {.scattered_pixels = 0, .run_pixels = filled};
}

}  // namespace dv
