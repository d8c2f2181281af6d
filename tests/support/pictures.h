#pragma once
// Screen regions as text pictures, for tests that show shapes: one line per pixel
// row, '#' for a pixel that is not attribute 0, '.' for attribute 0.
#include <string>

#include "platform/display.h"

namespace dv::test {

inline std::string picture(const Display& display, int left, int top, int width, int height) {
    std::string text;
    for (int y = top; y < top + height; ++y) {
        text += '\n';
        for (int x = left; x < left + width; ++x) text += display.pixel(x, y) != 0 ? '#' : '.';
    }
    return text;
}

// The number of pixels that are not attribute 0.
inline int litPixels(const Display& display) {
    int count = 0;
    for (int i = 0; i < Display::width * Display::height; ++i) count += display.pixels()[i] != 0;
    return count;
}

}  // namespace dv::test
