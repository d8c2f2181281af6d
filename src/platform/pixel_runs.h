#pragma once
// Writing runs of pixels. Long runs go to the library's memset and memcpy out of
// line on purpose: inlined, the compiler turns a row's memset or memcpy into
// `rep stos` / `rep movs`, several times slower for the lengths of a screen row.
// Runs of up to 64 pixels, the most common in fills, lines and boxes, are
// written in place with two to four (overlapping) stores.
#include <cstdint>
#include <cstring>

namespace dv {

void fillLongRun(std::uint8_t* first, std::uint8_t colour, int count);
void copyRun(std::uint8_t* destination, const std::uint8_t* source, int count);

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

}  // namespace dv
