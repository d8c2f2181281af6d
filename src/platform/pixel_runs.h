#pragma once
// Writing and copying runs of pixels. Long runs go to the library's memset and
// memcpy out of line on purpose: inlined, the compiler turns a row's memset or
// memcpy into `rep stos` / `rep movs`, several times slower for the lengths of a
// screen row. Runs of up to 64 pixels, the most common in fills, lines, boxes and
// blocks, are written in place with two to four (overlapping) stores; a short
// copy loads all of its pieces before it stores any.
#include <cstdint>
#include <cstring>

#include "platform/display.h"

namespace dv {

void fillLongRun(std::uint8_t* first, std::uint8_t colour, int count);
void fillLongRows(std::uint8_t* first, std::uint8_t colour, int count, int rows);
void copyLongRun(std::uint8_t* destination, const std::uint8_t* source, int count);

// Sixteen pixels, stored with one vector store where the target has one.
using SixteenPixels = std::uint8_t __attribute__((vector_size(16)));

inline void fillRun(std::uint8_t* first, std::uint8_t colour, int count) {
    if (count > 64) {
        fillLongRun(first, colour, count);
    } else if (count >= 16) {
        const SixteenPixels pixels = SixteenPixels{} + colour;
        std::memcpy(first, &pixels, sizeof pixels);
        if (count > 32) {
            std::memcpy(first + 16, &pixels, sizeof pixels);
            std::memcpy(first + count - 32, &pixels, sizeof pixels);
        }
        std::memcpy(first + count - 16, &pixels, sizeof pixels);
    } else if (count >= 8) {
        const std::uint64_t word = 0x0101010101010101ULL * colour;
        std::memcpy(first, &word, sizeof word);
        std::memcpy(first + count - 8, &word, sizeof word);
    } else if (count >= 4) {
        const std::uint32_t word = 0x01010101U * colour;
        std::memcpy(first, &word, sizeof word);
        std::memcpy(first + count - 4, &word, sizeof word);
    } else if (count > 0) {
        first[0] = colour;
        first[count / 2] = colour;
        first[count - 1] = colour;
    }
}

// The same run in `rows` rows of the screen, one below the other. The rows of
// long runs are written out of line, so that short ones are written without
// setting up for a call.
inline void fillRows(std::uint8_t* first, std::uint8_t colour, int count, int rows) {
    if (count > 64) {
        fillLongRows(first, colour, count, rows);
        return;
    }
    for (int y = 0; y < rows; ++y, first += Display::width) fillRun(first, colour, count);
}

// Copies `count` pixels (size <= count <= Pieces * size) as `Pieces` pieces of
// `Piece`: from the start, from the end and, with four, next to those.
template <typename Piece, int Pieces>
inline void copyPieces(std::uint8_t* destination, const std::uint8_t* source, int count) {
    constexpr int size = sizeof(Piece);
    const int offsets[4] = {0, count - size, size, count - 2 * size};
    Piece pieces[Pieces];
    for (int k = 0; k < Pieces; ++k) std::memcpy(&pieces[k], source + offsets[k], size);
    for (int k = 0; k < Pieces; ++k) std::memcpy(destination + offsets[k], &pieces[k], size);
}

inline void copyRun(std::uint8_t* destination, const std::uint8_t* source, int count) {
    if (count > 64) {
        copyLongRun(destination, source, count);
    } else if (count > 32) {
        copyPieces<SixteenPixels, 4>(destination, source, count);
    } else if (count >= 16) {
        copyPieces<SixteenPixels, 2>(destination, source, count);
    } else if (count >= 8) {
        copyPieces<std::uint64_t, 2>(destination, source, count);
    } else if (count >= 4) {
        copyPieces<std::uint32_t, 2>(destination, source, count);
    } else if (count > 0) {
        const std::uint8_t first = source[0];
        const std::uint8_t middle = source[count / 2];
        const std::uint8_t last = source[count - 1];
        destination[0] = first;
        destination[count / 2] = middle;
        destination[count - 1] = last;
    }
}

}  // namespace dv
