// Text on the graphics screen: 80 x 30 cells of 8 x 16 pixels.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/glyphs.h"

namespace dv {

namespace {

static_assert(std::endian::native == std::endian::little, "cells are written as words");

constexpr int cell_pixels = Display::cell_width * Display::cell_height;

// The rows of every glyph as its eight pixels: byte x is 0xFF where the glyph
// has ink (bit 7 - x of its row), so that a glyph row is written in one store.
using GlyphMasks = std::array<std::array<std::uint64_t, Display::cell_height>, 256>;

const GlyphMasks& glyphMasks() {
    static const GlyphMasks masks = [] {
        GlyphMasks expanded{};
        for (int code = 0; code < 256; ++code) {
            for (int y = 0; y < Display::cell_height; ++y) {
                const int bits = glyphs_spleen_8x16[code][y];
                for (int x = 0; x < Display::cell_width; ++x) {
                    if ((bits >> (7 - x)) & 1) expanded[code][y] |= std::uint64_t{0xFF} << (8 * x);
                }
            }
        }
        return expanded;
    }();
    return masks;
}

// One pixel row of two neighbouring cells, written in one 16-byte store.
using TwoCellRows = std::uint64_t __attribute__((vector_size(16)));

// Replaces the cells of `text`, left to right from the one at `first_cell`, all
// on one text row: glyph pixels in the foreground attribute, the rest 0. Cells
// go in pairs that start on a 16-byte boundary (a store across a cache line
// costs two); an odd cell at either end goes on its own.
void drawCells(std::uint8_t* first_cell, std::string_view text, std::uint8_t foreground) {
    const GlyphMasks& masks = glyphMasks();
    const std::uint64_t ink = 0x0101010101010101ULL * foreground;
    auto glyph = [&](std::size_t k) { return masks[static_cast<unsigned char>(text[k])].data(); };
    auto single = [&](std::size_t k) {
        const std::uint64_t* rows = glyph(k);
        std::uint8_t* cell = first_cell + k * Display::cell_width;
        for (int y = 0; y < Display::cell_height; ++y) {
            const std::uint64_t pixels = rows[y] & ink;
            std::memcpy(cell + y * Display::width, &pixels, sizeof pixels);
        }
    };
    std::size_t k = 0;
    if (reinterpret_cast<std::uintptr_t>(first_cell) % sizeof(TwoCellRows) != 0 && !text.empty()) {
        single(k++);
    }
    const TwoCellRows inks = {ink, ink};
    for (; k + 2 <= text.size(); k += 2) {
        const std::uint64_t* left = glyph(k);
        const std::uint64_t* right = glyph(k + 1);
        std::uint8_t* cells = first_cell + k * Display::cell_width;
        for (int y = 0; y < Display::cell_height; y += 2) {
            TwoCellRows lefts;
            TwoCellRows rights;
            std::memcpy(&lefts, left + y, sizeof lefts);
            std::memcpy(&rights, right + y, sizeof rights);
            const TwoCellRows upper = __builtin_shufflevector(lefts, rights, 0, 2) & inks;
            const TwoCellRows lower = __builtin_shufflevector(lefts, rights, 1, 3) & inks;
            std::memcpy(cells + y * Display::width, &upper, sizeof upper);
            std::memcpy(cells + (y + 1) * Display::width, &lower, sizeof lower);
        }
    }
    if (k < text.size()) single(k);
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
// the start of the next row. The cells up to the end of the cursor's row are
// drawn together.
void Display::writeText(std::string_view text, DrawWork& work) {
    while (!text.empty()) {
        const auto count =
            std::min(text.size(), static_cast<std::size_t>(text_columns - text_column_ + 1));
        std::uint8_t* first_cell =
            row((text_row_ - 1) * cell_height) + (text_column_ - 1) * cell_width;
        drawCells(first_cell, text.substr(0, count), static_cast<std::uint8_t>(foreground_));
        work.run_pixels += cell_pixels * static_cast<std::int64_t>(count);
        text.remove_prefix(count);
        text_column_ += static_cast<int>(count);
        if (text_column_ > text_columns) {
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
