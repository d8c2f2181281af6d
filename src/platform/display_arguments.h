#pragma once
// How the display takes its arguments: singles rounded to whole pixels, attributes
// checked against 0-15, and the fault for a bad argument.
#include "platform/display.h"
#include "platform/fault.h"
#include "platform/numbers.h"

namespace dv {

[[noreturn]] inline void illegalFunctionCall() {
    throw PlatformFault(fault::illegalFunctionCall);
}

// Nearest whole number, ties to even; "Overflow" outside 16 bits.
inline int wholeArgument(float value) { return toWhole(value); }

inline int attributeArgument(float colour) {
    const int attribute = toWhole(colour);
    if (attribute < 0 || attribute > 15) illegalFunctionCall();
    return attribute;
}

inline bool onScreen(int x, int y) {
    return x >= 0 && x < Display::width && y >= 0 && y < Display::height;
}

}  // namespace dv
