#pragma once
// How the display takes its arguments: singles rounded to whole pixels, attributes
// checked against 0-15, and the fault for a bad argument.
#include "platform/display.h"
#include "platform/fault.h"
#include "platform/numbers.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace dv {

[[noreturn]] inline void illegalFunctionCall() {
    throw PlatformFault(fault::illegal_function_call);
}

// The nearest whole number, ties to even, with no range test: the processor's
// conversion, which gives INT_MIN for NaN and values beyond the int range (without
// one, such values give -32769, outside 16 bits as well). For a test that puts the
// result in a smaller range at once; a value that fails it goes on to
// wholeArgument.
inline int nearestWhole(float value) {
#if defined(__SSE__)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    if (!(value >= -32768.5f && value < 32767.5f)) return -32769;
    return toWhole(value);
#endif
}

// Nearest whole number, ties to even; "Overflow" outside 16 bits: toWhole of the
// single, in fewer steps. The processor's conversion rounds in the same
// (default) mode as toWhole's rint, and gives INT_MIN for NaN and values beyond
// the int range. With ties to even, exactly the singles of toWhole's range
// -32768.5 <= v < 32767.5 round into [-32768, 32767], so one test of the result
// replaces the two of the value.
inline int wholeArgument(float value) {
#if defined(__SSE__)
    const int whole = nearestWhole(value);
    if (static_cast<unsigned>(whole) + 32768U > 65535U) [[unlikely]] overflowFault();
    return whole;
#else
    return toWhole(value);
#endif
}

inline int attributeArgument(float colour) {
    const int attribute = wholeArgument(colour);
    if (attribute < 0 || attribute > 15) [[unlikely]] illegalFunctionCall();
    return attribute;
}

inline bool onScreen(int x, int y) {
    return x >= 0 && x < Display::width && y >= 0 && y < Display::height;
}

}  // namespace dv
