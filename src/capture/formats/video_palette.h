#pragma once
// The VGA palette as the recordings show it: each 6-bit channel scaled to 0-255
// and rounded (63 becomes 255, 32 becomes 130), as the PNG frames do.
#include <cstdint>

#include "platform/host.h"

namespace dv {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// `packed` is 65536 * blue + 256 * green + red.
constexpr Rgb rgbOf(std::uint32_t packed) {
    return {eightBitChannel(packed), eightBitChannel(packed >> 8), eightBitChannel(packed >> 16)};
}

}  // namespace dv
