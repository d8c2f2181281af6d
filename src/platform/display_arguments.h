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
    throw PlatformFault(fault::illegalFunctionCall);
}

// Nearest whole number, ties to even; "Overflow" outside 16 bits: toWhole of the
// single. A single converts to the extended type exactly, and its bounds
// -32768.5 and 32767.5 are singles, so the range test is done on the single;
// the processor's own conversion then rounds in the same (default) mode as
// toWhole's rint, in one instruction.
inline int wholeArgument(float value) {
#if defined(__SSE__)
    if (!(value >= -32768.5f && value < 32767.5f)) [[unlikely]] overflowFault();
    return _mm_cvtss_si32(_mm_set_ss(value));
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
