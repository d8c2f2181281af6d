#pragma once
// Number handling shared by the show and the platform.
//
// The show stores singles (float) but evaluates every expression in the 80-bit
// extended type, rounding to single only when a result is stored or passed as an
// argument. `Extended` is that intermediate type; write `ext(a) * b` so that the
// whole expression is evaluated extended. Decimal constants are singles first
// (`ext(0.9f)` is 0.899999976, not 0.9).
#include <cmath>
#include <cstdint>

namespace dv {

#if defined(__EMSCRIPTEN__)
// The web build has no fast extended type; results may differ in rare last bits.
using Extended = double;
#else
using Extended = long double;
#endif

constexpr Extended ext(float value) { return value; }

[[noreturn]] void overflowFault();  // throws PlatformFault("Overflow")

// Converts to a whole number as the show's runtime does: nearest integer, ties to
// the even neighbour (2.5 -> 2, 3.5 -> 4). Outside the signed 16-bit range, and for
// NaN, it stops the show with "Overflow".
//
// Inline because every drawing call converts several arguments, and an 80-bit
// argument is dear to pass out of line. rint rounds in the default mode, ties
// to even, without saving the floating-point environment as nearbyint does; the
// whole number then goes through double, whose conversion to int needs no x87
// control-word switch.
inline std::int16_t toWhole(Extended value) {
    // Ties go to even, so -32768.5 still converts (to -32768) and 32767.5 does not.
    if (!(value >= Extended(-32768.5) && value < Extended(32767.5))) overflowFault();
    return static_cast<std::int16_t>(static_cast<double>(std::rint(value)));
}

// The sine and cosine of a single, evaluated extended: exactly std::sin and
// std::cos of ext(angle). The show takes them of the same few angles over and
// over (a blink's steps, a face's rays), so results are kept by argument in a
// small table of the thread's own.
Extended sineOf(float angle);
Extended cosineOf(float angle);

// Largest whole number not above the value ("floor" in the show's formulas), as an
// extended value so that it can take part in an expression.
inline Extended floorOf(Extended value) { return std::floor(value); }

}  // namespace dv
