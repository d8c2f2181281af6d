// The display mode, the palette and clearing the screen.
#include "platform/display.h"

#include <algorithm>

#include "platform/display_arguments.h"

namespace dv {

namespace {

constexpr std::uint32_t packed(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return 65536 * blue + 256 * green + red;
}

constexpr std::int32_t channel_limit = 63;

}  // namespace

const Display::Palette& Display::defaultPalette() {
    // The 16-colour EGA set in 6-bit channels.
    static const Palette palette{
        packed(0, 0, 0),     // black
        packed(0, 0, 42),    // blue
        packed(0, 42, 0),    // green
        packed(0, 42, 42),   // cyan
        packed(42, 0, 0),    // red
        packed(42, 0, 42),   // magenta
        packed(42, 21, 0),   // brown
        packed(42, 42, 42),  // light grey
        packed(21, 21, 21),  // dark grey
        packed(21, 21, 63),  // light blue
        packed(21, 63, 21),  // light green
        packed(21, 63, 63),  // light cyan
        packed(63, 21, 21),  // light red
        packed(63, 21, 63),  // light magenta
        packed(63, 63, 21),  // yellow
        packed(63, 63, 63),  // white
    };
    return palette;
}

Display::Display() : pixels_(width * height, 0), palette_(defaultPalette()) {}

DrawWork Display::setDisplayMode() {
    palette_ = defaultPalette();
    foreground_ = 15;
    return clearScreen();
}

void Display::setPaletteEntry(float attribute, std::int32_t value) {
    const int entry = attributeArgument(attribute);
    if (value < 0) illegalFunctionCall();
    const std::int32_t red = value % 256;
    const std::int32_t green = value / 256 % 256;
    const std::int32_t blue = value / 65536;
    if (red > channel_limit || green > channel_limit || blue > channel_limit) {
        illegalFunctionCall();
    }
    palette_[entry] = static_cast<std::uint32_t>(value);
}

void Display::resetPalette() { palette_ = defaultPalette(); }

DrawWork Display::clearScreen() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    text_row_ = 1;
    text_column_ = 1;
    return {.scattered_pixels = 0, .run_pixels = width * height};
}

}  // namespace dv
