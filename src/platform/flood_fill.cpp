// Flood fill: the scanline algorithm with a stack of spans.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

namespace {

constexpr int width = Display::width;
constexpr int height = Display::height;

// Sixteen pixels from `pixels` on compared with the colour: bit i is set where
// pixel i has it. With SSE2 that is a compare and a mask move; elsewhere two
// words, whose equal bytes are flagged exactly (no borrow runs between bytes)
// and gathered into bits by a multiplication.
std::uint32_t colourBits(const std::uint8_t* pixels, std::uint8_t colour) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(colour)))));
#else
    static_assert(std::endian::native == std::endian::little, "rows are read in words");
    constexpr std::uint64_t low_bits = 0x0101010101010101ULL;
    constexpr std::uint64_t low_seven = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t gather = 0x0102040810204080ULL;
    std::uint32_t bits = 0;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t word = 0;
        std::memcpy(&word, pixels + 8 * half, sizeof word);
        word ^= low_bits * colour;
        const std::uint64_t zero_bytes = ~(((word & low_seven) + low_seven) | word | low_seven);
        bits |= static_cast<std::uint32_t>(((zero_bytes >> 7) * gather) >> 56) << (8 * half);
    }
    return bits;
#endif
}

constexpr int block = 16;
constexpr std::uint32_t all_bits = 0xFFFF;

// The lowest `count` bits, 0 <= count <= 16.
std::uint32_t lowBits(int count) { return all_bits >> (block - count); }

// First x in [x, width) whose pixel has the colour, or width. Most runs of the
// show's fills are short: the first 32 pixels are tested in blocks, the rest of
// a long run is left to memchr. A block reaching past the row is replaced by
// the row's last block, without the pixels before x.
int findColour(const std::uint8_t* row, int x, std::uint8_t colour) {
    for (int tested = 0; tested < 2; ++tested, x += block) {
        if (x + block > width) {
            if (x >= width) return width;
            const std::uint32_t bits = colourBits(row + width - block, colour) >> (x - (width - block));
            return bits != 0 ? x + std::countr_zero(bits) : width;
        }
        const std::uint32_t bits = colourBits(row + x, colour);
        if (bits != 0) return x + std::countr_zero(bits);
    }
    const void* found = std::memchr(row + x, colour, static_cast<std::size_t>(width - x));
    return found ? static_cast<int>(static_cast<const std::uint8_t*>(found) - row) : width;
}

// First x in [x, last] whose pixel has another colour, or last + 1. The last
// pixels are read in a block from x, which may reach past `last` but not past the
// row, or else in the row's last block, without the pixels before x. (A block
// ending at `last` instead would often overlap the run just written before it,
// and a load overlapping pending stores waits for them.)
int findOther(const std::uint8_t* row, int x, int last, std::uint8_t colour) {
    for (; x + block <= last + 1; x += block) {
        const std::uint32_t bits = ~colourBits(row + x, colour) & all_bits;
        if (bits != 0) return x + std::countr_zero(bits);
    }
    if (x > last) return last + 1;
    const int first = std::min(x, width - block);
    const std::uint32_t bits =
        (~colourBits(row + first, colour) & all_bits) >> (x - first) & lowBits(last - x + 1);
    return bits != 0 ? x + std::countr_zero(bits) : last + 1;
}

// The leftmost x' <= x such that no pixel from x' to x has the colour (row[x]
// itself has another colour). Reads blocks going left: the highest set bit is
// the match nearest x. Near the left edge, the row's first block up to x.
int extendLeft(const std::uint8_t* row, int x, std::uint8_t colour) {
    for (; x >= block; x -= block) {
        const std::uint32_t bits = colourBits(row + x - block, colour);
        if (bits != 0) return x - block + std::bit_width(bits);
    }
    return x == 0 ? 0 : std::bit_width(colourBits(row, colour) & lowBits(x));
}

// Whether every pixel from x1 to x2 has the colour, tested only for spans that
// fit one block within the row; for others it says false, leaving them to be
// scanned.
bool shortSpanOfColour(const std::uint8_t* row, int x1, int x2, std::uint8_t colour) {
    const int count = x2 - x1 + 1;
    if (count > block || x1 + block > width) return false;
    const std::uint32_t wanted = lowBits(count);
    return (colourBits(row + x1, colour) & wanted) == wanted;
}

// The spans still to scan. They live in storage that the display keeps from
// fill to fill, which only ever grows, so that in the steady state a fill
// allocates nothing; the stack's ends are locals rather than the vector's own,
// so the compiler keeps them in registers across the pixel stores.
class SpanStack {
public:
    explicit SpanStack(std::vector<FillSpan>& storage)
        : storage_(&storage), base_(storage.data()), top_(base_),
          limit_(base_ + storage.size()) {}

    bool empty() const { return top_ == base_; }
    FillSpan pop() { return *--top_; }
    void push(const FillSpan& span) {
        if (top_ == limit_) [[unlikely]] {
            const auto used = top_ - base_;
            base_ = moreRoom(*storage_);
            top_ = base_ + used;
            limit_ = base_ + storage_->size();
        }
        *top_++ = span;
    }

private:
    [[gnu::noinline]] static FillSpan* moreRoom(std::vector<FillSpan>& storage) {
        storage.resize(std::max<std::size_t>(256, 2 * storage.size()));
        return storage.data();
    }

    std::vector<FillSpan>* storage_ = nullptr;
    FillSpan* base_ = nullptr;
    FillSpan* top_ = nullptr;
    FillSpan* limit_ = nullptr;
};

// Smith's scanline fill from (x, y), whose pixel is not the colour. The fill
// colour is also the border, so a painted pixel is a border pixel and nothing is
// visited twice. Each span is a stretch of a row to scan, with the direction it
// was reached from; a filled run offers the row beyond it, and the row back
// towards its parent only where it overhangs the parent. The seed's run has no
// parent, so both rows beside it are ahead. Offers off the screen, and short
// ones already wholly of the colour, are dropped. Of the spans a row offers, the
// last is scanned next without going through the stack (as if pushed and popped
// at once), so that a fill sweeping row by row keeps its span in registers.
// Returns the number of pixels filled.
std::int64_t scanlineFill(std::uint8_t* screen, int x, int y, std::uint8_t colour,
                          std::vector<FillSpan>& storage) {
    SpanStack stack(storage);
    std::uint8_t* seed_row = screen + y * width;
    const int seed_start = extendLeft(seed_row, x, colour);
    const int seed_end = findColour(seed_row, x + 1, colour);
    fillRun(seed_row + seed_start, colour, seed_end - seed_start);
    std::int64_t filled = seed_end - seed_start;
    for (const int dy : {-1, 1}) {
        const int row_y = y + dy;
        if (row_y >= 0 && row_y < height &&
            !shortSpanOfColour(screen + row_y * width, seed_start, seed_end - 1, colour)) {
            stack.push({.x1 = seed_start, .x2 = seed_end - 1, .y = row_y, .dy = dy});
        }
    }
    if (stack.empty()) return filled;
    FillSpan span = stack.pop();
    for (;;) {
        const auto [x1, x2, sy, dy] = span;
        std::uint8_t* pixels = screen + sy * width;
        bool have_next = false;
        auto offer = [&](int a, int b, int row_y, int row_dy) {
            if (row_y < 0 || row_y >= height) return;
            if (shortSpanOfColour(screen + row_y * width, a, b, colour)) return;
            if (have_next) stack.push(span);
            span = {.x1 = a, .x2 = b, .y = row_y, .dy = row_dy};
            have_next = true;
        };
        int run_x = x1;
        int run_start = x1;
        if (pixels[x1] == colour) {
            run_x = findOther(pixels, x1 + 1, x2, colour);
            run_start = run_x;
        } else {
            run_start = extendLeft(pixels, x1, colour);
            if (run_start < x1) offer(run_start, x1 - 1, sy - dy, -dy);
        }
        while (run_x <= x2) {
            const int run_end = findColour(pixels, run_x + 1, colour);
            fillRun(pixels + run_start, colour, run_end - run_start);
            filled += run_end - run_start;
            if (run_end - 1 > x2) offer(x2 + 1, run_end - 1, sy - dy, -dy);
            offer(run_start, run_end - 1, sy + dy, dy);
            if (run_end >= x2) break;  // the pixel at run_end ends the run: nothing of the span is left
            run_x = findOther(pixels, run_end + 1, x2, colour);
            run_start = run_x;
        }
        if (!have_next) {
            if (stack.empty()) break;
            span = stack.pop();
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
