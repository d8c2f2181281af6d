#include "hosts/sdl/frame_painter.h"

#include <algorithm>
#include <cstring>

namespace dv {

namespace {

constexpr int picture_width = Display::width;
constexpr int picture_height = Display::height;

// The first picture row whose source row is `source_row` or later.
int firstRowShowing(int source_row, int picture_rows) {
    return (source_row * picture_rows + picture_height - 1) / picture_height;
}

}  // namespace

int fittingScale(int width, int height) {
    return std::max(1, std::min(width / picture_width, height / picture_height));
}

PictureRect fitPicture(int window_width, int window_height) {
    int width = 0;
    int height = 0;
    if (window_width >= picture_width && window_height >= picture_height) {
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

void FramePainter::layOut(const SDL_Surface& surface) {
    surface_width_ = surface.w;
    surface_height_ = surface.h;
    picture_ = fitPicture(surface.w, surface.h);
    source_x_.resize(static_cast<std::size_t>(picture_.width));
    for (int x = 0; x < picture_.width; ++x) {
        source_x_[static_cast<std::size_t>(x)] = x * picture_width / picture_.width;
    }
}

void FramePainter::paintRows(const Frame& frame, SDL_Surface& surface, int first_row,
                             int end_row) {
    const int first = firstRowShowing(first_row, picture_.height);
    const int end = firstRowShowing(end_row, picture_.height);
    auto* const pixels = static_cast<std::uint8_t*>(surface.pixels);
    const std::size_t row_bytes = static_cast<std::size_t>(picture_.width) * 4;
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
            int end = row + 1;
            while (end < picture_height && differs(end)) ++end;
            paintRows(frame, surface, row, end);
            row = end;
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);

    shown_.assign(frame.attributes, frame.attributes + picture_width * picture_height);
    shown_colours_ = colours_;
    painted_ = true;
    return changed_;
}

}  // namespace dv
