#pragma once
// Writing runs of pixels. Long runs go to the library's memset and memcpy out of
// line on purpose: inlined, the compiler turns a row's memset or memcpy into
// `rep stos` / `rep movs`, several times slower for the lengths of a screen row.
// Runs of up to 16 pixels, the most common in fills, are written in place with
// one or two (overlapping) word stores.
#include <cstdint>
#include <cstring>

namespace dv {

void fillLongRun(std::uint8_t* first, std::uint8_t colour, int count);
void copyRun(std::uint8_t* destination, const std::uint8_t* source, int count);

inline void fillRun(std::uint8_t* first, std::uint8_t colour, int count) {
    if (count >= 8 && count <= 16) {
        const std::uint64_t word = 0x0101010101010101ULL * colour;
        std::memcpy(first, &word, sizeof word);
        std::memcpy(first + count - 8, &word, sizeof word);
    } else if (count > 0 && count < 8) {
        const std::uint32_t word = 0x01010101U * colour;
        if (count >= 4) {
            std::memcpy(first, &word, sizeof word);
            std::memcpy(first + count - 4, &word, sizeof word);
        } else {
            first[0] = colour;
            first[count / 2] = colour;
            first[count - 1] = colour;
        }
    } else if (count > 16) {
        fillLongRun(first, colour, count);
    }
}

}  // namespace dv
