// Text on the graphics screen: 80 x 30 cells of 8 x 16 pixels.
#include <array>
#include <bit>
#include <cstring>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/glyphs.h"

namespace dv {

namespace {

static_assert(std::endian::native == std::endian::little, "cells are written as words");

constexpr int cell_pixels = Display::cell_width * Display::cell_height;

// The eight pixels of a glyph row as bytes: 0xFF where the bit is set, the
// leftmost pixel (bit 7) at the lowest address.
constexpr std::array<std::uint64_t, 256> pixelMasks() {
    std::array<std::uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int x = 0; x < Display::cell_width; ++x) {
            if ((bits >> (7 - x)) & 1) masks[bits] |= std::uint64_t{0xFF} << (8 * x);
        }
    }
    return masks;
}

constexpr std::array<std::uint64_t, 256> pixel_masks = pixelMasks();

// Replaces one cell: glyph pixels in the foreground attribute, the rest 0.
void drawCell(std::uint8_t* cell_top_left, const Glyph& glyph, std::uint8_t foreground) {
    const std::uint64_t ink = 0x0101010101010101ULL * foreground;
    for (int y = 0; y < Display::cell_height; ++y) {
        const std::uint64_t pixels = pixel_masks[glyph[y]] & ink;
        std::memcpy(cell_top_left + y * Display::width, &pixels, sizeof pixels);
    }
}

}  // namespace

void Display::setTextPosition(float row, float column) {
    const int r = wholeArgument(row);
    const int k = wholeArgument(column);
    if (r < 1 || r > text_rows || k < 1 || k > text_columns) illegalFunctionCall();
    text_row_ = r;
    text_column_ = k;
}

void Display::setTextColour(float attribute) { foreground_ = attributeArgument(attribute); }

DrawWork Display::printText(std::string_view text, bool newline) {
    DrawWork work;
    writeText(text, work);
    if (newline) {
        text_column_ = 1;
        nextTextRow(work);
    }
    return work;
}

// Each byte takes the cell at the cursor; after column 80 the cursor goes on at
// the start of the next row.
void Display::writeText(std::string_view text, DrawWork& work) {
    const auto foreground = static_cast<std::uint8_t>(foreground_);
    for (const char character : text) {
        std::uint8_t* cell = row((text_row_ - 1) * cell_height) + (text_column_ - 1) * cell_width;
        drawCell(cell, glyphs_spleen_8x16[static_cast<unsigned char>(character)], foreground);
        work.run_pixels += cell_pixels;
        if (++text_column_ > text_columns) {
            text_column_ = 1;
            nextTextRow(work);
        }
    }
}

// Moves the cursor down a row; from the last row the whole screen scrolls up one
// text row instead, so that what is printed at the bottom stays readable.
void Display::nextTextRow(DrawWork& work) {
    if (text_row_ < text_rows) {
        ++text_row_;
        return;
    }
    constexpr int text_row_bytes = width * cell_height;
    std::memmove(pixels_.data(), pixels_.data() + text_row_bytes,
                 pixels_.size() - text_row_bytes);
    std::memset(pixels_.data() + pixels_.size() - text_row_bytes, 0, text_row_bytes);
    work.run_pixels += width * height;
}

}  // namespace dv
