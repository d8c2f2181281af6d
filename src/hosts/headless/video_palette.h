#pragma once
// The VGA palette as the recordings show it: each 6-bit channel spread to 8 bits
// by repeating its top bits (0 stays 0, 63 becomes 255), as the PNG frames do.
#include <cstdint>

namespace dv {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr std::uint8_t spreadChannel(std::uint32_t six_bits) {
    const std::uint32_t v = six_bits & 63u;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// `packed` is 65536 * blue + 256 * green + red.
constexpr Rgb rgbOf(std::uint32_t packed) {
    return {spreadChannel(packed), spreadChannel(packed >> 8), spreadChannel(packed >> 16)};
}

}  // namespace dv
