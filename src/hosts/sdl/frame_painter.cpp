/*
 * Turns a frame of palette indices into 32-bit pixels on a surface and reports the rectangles it
 * touched. paint maps the palette, decides whether the whole surface is stale, and otherwise
 * compares the frame with its copy of the last one to find runs of changed rows. Each run goes to
 * paintRows, which repeats source pixels or, when the fit blends neighbours, passes the run to
 * paintSharpRows. Both rely on tables from layOut, which runs only before a full repaint.
 */
#include "hosts/sdl/frame_painter.h"

#include <algorithm>
#include <cstring>

namespace dv {

namespace {

constexpr int picture_width = Display::width;
constexpr int picture_height = Display::height;

// The first picture row whose source row is `source_row` or later.
int firstRowShowing(int source_row, int picture_rows) {
    // Rounds up, to undo the rounding down in paintRows. With 200 source rows on 480 picture rows,
    // source row 1 gives (480 + 199) / 200 = 3: picture row 3 shows 3 * 200 / 480 = 1, while row 2
    // still shows 0.
    return (source_row * picture_rows + picture_height - 1) / picture_height;
}

// Of two rows of `count` bytes, `weight` 256ths of the second, each byte on its
// own (a pixel's channels and its unused byte alike). A blend of two equal
// bytes is that byte.
void blendBytes(const std::uint8_t* a, const std::uint8_t* b, int weight, std::uint8_t* out, std::size_t count) {
    const unsigned w = static_cast<unsigned>(weight);
    // Adding 128 rounds to nearest, and the largest sum, 255 * 256 + 128 = 65408, still shifts
    // down to 255.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((a[i] * (256 - w) + b[i] * w + 128) >> 8);
}

// The same for one pixel of the surface's format.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    const std::uint32_t w = static_cast<std::uint32_t>(weight);
    // Two channels share one multiplication, each in its own 16 bits; a sum stays within 65408, so
    // none carries into its neighbour. The other two are shifted down first to get the same room.
    const std::uint32_t even = ((a & 0x00FF00FF) * (256 - w) + (b & 0x00FF00FF) * w + 0x00800080) >> 8;
    const std::uint32_t odd = (((a >> 8) & 0x00FF00FF) * (256 - w) + ((b >> 8) & 0x00FF00FF) * w + 0x00800080) >> 8;
    return (even & 0x00FF00FF) | ((odd & 0x00FF00FF) << 8);
}

}  // namespace

void FramePainter::layOut(const SDL_Surface& surface) {
    surface_width_ = surface.w;
    surface_height_ = surface.h;
    picture_ = fitPicture(surface.w, surface.h, fit_);
    source_x_.resize(static_cast<std::size_t>(picture_.width));
    for (int x = 0; x < picture_.width; ++x) {
        source_x_[static_cast<std::size_t>(x)] = x * picture_width / picture_.width;
    }
    blends_ = false;
    if (fit_ == Fit::Sharp) {
        columns_ = sharpTaps(picture_.width, picture_width);
        rows_ = sharpTaps(picture_.height, picture_height);
        const auto blended = [](const SharpTap& tap) { return tap.weight != 0; };
        blends_ = std::any_of(columns_.begin(), columns_.end(), blended) ||
                  std::any_of(rows_.begin(), rows_.end(), blended);
        // For each source pixel, the first column that reads it or one after it.
        reaching_.assign(picture_width + 1, picture_.width);
        // Relies on tap.first not decreasing from column to column. A column whose tap starts at 4
        // with a weight reads 4 and 5, so it claims the entries up to 5 that are still unclaimed.
        // Entries that no column reaches keep the picture's width, the end of the row.
        int reached = 0;
        for (int x = 0; x < picture_.width; ++x) {
            const SharpTap tap = columns_[static_cast<std::size_t>(x)];
            while (reached <= tap.first + (tap.weight != 0 ? 1 : 0)) reaching_[static_cast<std::size_t>(reached++)] = x;
        }
    }
    across_.resize(2 * static_cast<std::size_t>(picture_.width));
}

const std::uint32_t* FramePainter::across(const Frame& frame, int source_row) {
    for (int k = 0; k < 2; ++k) {
        if (across_rows_[k] == source_row) return across_.data() + k * picture_.width;
    }
    // The older of the two makes way: rows are asked for top down.
    const int k = across_rows_[0] < across_rows_[1] ? 0 : 1;
    // The row handed out just before has the higher number, so asking for the one below it leaves
    // the caller's first pointer intact.
    across_rows_[k] = source_row;
    std::uint32_t* const row = across_.data() + k * picture_.width;
    const std::uint8_t* const source = frame.attributes + source_row * picture_width;
    const std::uint32_t* const colours = colours_.data();
    const SharpTap* const taps = columns_.data();
    int x = 0;
    while (x < picture_.width) {
        const SharpTap tap = taps[x];
        const std::uint8_t attribute = source[tap.first];
        const bool alike = tap.first + 1 < picture_width && source[tap.first + 1] == attribute;
        if (!alike) {
            const std::uint32_t colour = colours[attribute];
            row[x++] = tap.weight == 0 ? colour : blend(colour, colours[source[tap.first + 1]], tap.weight);
            continue;
        }
        // Mostly a pixel's neighbours have its attribute (the black of the sky):
        // the columns that read only the stretch of it from here show its colour.
        int end = tap.first + 2;
        while (end < picture_width && source[end] == attribute) ++end;
        // Columns before `stop` read nothing at or past `end`, so they need no blend. The current
        // column reads at most tap.first + 1, which is below `end`, so `stop` lies beyond x and
        // the loop moves on.
        const int stop = reaching_[static_cast<std::size_t>(end)];
        std::fill(row + x, row + stop, colours[attribute]);
        x = stop;
    }
    return row;
}

void FramePainter::paintSharpRows(const Frame& frame, SDL_Surface& surface, int first_row, int end_row) {
    // The cached rows are known by number only, and the frame's bytes or the colours may have
    // changed since they were made.
    across_rows_[0] = across_rows_[1] = -1;
    auto* const pixels = static_cast<std::uint8_t*>(surface.pixels);
    int run_start = -1;
    int run_end = -1;
    // The rows showing any of the source rows: the taps go down in order.
    const auto showing = std::lower_bound(rows_.begin(), rows_.end(), first_row, [](const SharpTap& tap, int row) {
        // A blended row also shows the source row after tap.first. For first_row 10, a tap
        // starting at 9 with a weight is painted, one without is skipped.
        return tap.first + (tap.weight != 0 ? 1 : 0) < row;
    });
    for (int y = static_cast<int>(showing - rows_.begin()); y < picture_.height; ++y) {
        const SharpTap tap = rows_[static_cast<std::size_t>(y)];
        if (tap.first >= end_row) break;
        if (run_start < 0) run_start = y;
        run_end = y + 1;
        auto* const row = reinterpret_cast<std::uint32_t*>(
            pixels + static_cast<std::ptrdiff_t>(picture_.y + y) * surface.pitch) + picture_.x;
        const std::uint32_t* const top = across(frame, tap.first);
        // An unblended row must not ask for the next source row, which the last one does not have.
        if (tap.weight == 0) {
            std::memcpy(row, top, static_cast<std::size_t>(picture_.width) * 4);
            continue;
        }
        const std::uint32_t* const bottom = across(frame, tap.first + 1);
        blendBytes(reinterpret_cast<const std::uint8_t*>(top), reinterpret_cast<const std::uint8_t*>(bottom), tap.weight,
                   reinterpret_cast<std::uint8_t*>(row), 4 * static_cast<std::size_t>(picture_.width));
    }
    if (run_start >= 0) changed_.push_back({picture_.x, picture_.y + run_start, picture_.width, run_end - run_start});
}

void FramePainter::paintRows(const Frame& frame, SDL_Surface& surface, int first_row,
                             int end_row) {
    if (blends_) {
        paintSharpRows(frame, surface, first_row, end_row);
        return;
    }
    // Both ends round the same way, so neighbouring runs neither overlap nor leave a gap. Where
    // the picture has fewer rows than the source, a run can come out empty and reports nothing.
    const int first = firstRowShowing(first_row, picture_.height);
    const int end = firstRowShowing(end_row, picture_.height);
    auto* const pixels = static_cast<std::uint8_t*>(surface.pixels);
    const std::size_t row_bytes = static_cast<std::size_t>(picture_.width) * 4;
    // Starting from -1 keeps the first row from copying the one above it, which lies outside the
    // run.
    int previous_source = -1;
    for (int y = first; y < end; ++y) {
        const int source_y = y * picture_height / picture_.height;
        auto* const row = reinterpret_cast<std::uint32_t*>(
            pixels + static_cast<std::ptrdiff_t>(picture_.y + y) * surface.pitch) + picture_.x;
        if (source_y == previous_source) {
            std::memcpy(row, reinterpret_cast<const std::uint8_t*>(row) - surface.pitch, row_bytes);
            continue;
        }
        const std::uint8_t* const source = frame.attributes + source_y * picture_width;
        for (int x = 0; x < picture_.width; ++x) {
            row[x] = colours_[source[source_x_[static_cast<std::size_t>(x)]]];
        }
        previous_source = source_y;
    }
    if (end > first) changed_.push_back({picture_.x, picture_.y + first, picture_.width, end - first});
}

const std::vector<SDL_Rect>& FramePainter::paint(const Frame& frame, SDL_Surface& surface) {
    changed_.clear();
    colours_.resize(16);
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t value = frame.palette[i];
        colours_[i] = SDL_MapRGB(surface.format, eightBitChannel(value & 0x3F),
                                 eightBitChannel((value >> 8) & 0x3F),
                                 eightBitChannel((value >> 16) & 0x3F));
    }
    // painted_ also guards shown_, which is empty before the first paint. Comparing the mapped
    // colours catches a palette change that alters no attribute.
    const bool everything = !painted_ || surface.w != surface_width_ ||
                            surface.h != surface_height_ || colours_ != shown_colours_;
    if (everything) layOut(surface);

    if (SDL_MUSTLOCK(&surface)) SDL_LockSurface(&surface);
    if (everything) {
        SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, 0, 0, 0));
        paintRows(frame, surface, 0, picture_height);
        changed_.assign(1, SDL_Rect{0, 0, surface.w, surface.h});
    } else {
        // Runs of changed rows, each painted and reported as one rectangle.
        int row = 0;
        while (row < picture_height) {
            const auto differs = [&](int r) {
                return std::memcmp(frame.attributes + r * picture_width,
                                   shown_.data() + r * picture_width, picture_width) != 0;
            };
            if (!differs(row)) {
                ++row;
                continue;
            }
            // If rows 5 to 7 differ and 8 does not, the run is 5 up to 8 and the scan resumes at
            // 8.
            int end = row + 1;
            while (end < picture_height && differs(end)) ++end;
            paintRows(frame, surface, row, end);
            row = end;
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);

    // A copy, so the next comparison does not depend on the frame's memory staying as it is.
    shown_.assign(frame.attributes, frame.attributes + picture_width * picture_height);
    shown_colours_ = colours_;
    painted_ = true;
    return changed_;
}

}  // namespace dv
