#pragma once
// Number handling shared by the show and the platform.
//
// The show stores singles (float) but evaluates every expression in the 80-bit
// extended type, rounding to single only when a result is stored or passed as an
// argument. `Extended` is that intermediate type; write `ext(a) * b` so that the
// whole expression is evaluated extended. Decimal constants are singles first
// (`ext(0.9f)` is 0.899999976, not 0.9).
#include <cstdint>

namespace dv {

#if defined(__EMSCRIPTEN__)
// The web build has no fast extended type; results may differ in rare last bits.
using Extended = double;
#else
using Extended = long double;
#endif

constexpr Extended ext(float value) { return value; }

// Converts to a whole number as the show's runtime does: nearest integer, ties to
// the even neighbour (2.5 -> 2, 3.5 -> 4). Outside the signed 16-bit range, and for
// NaN, it stops the show with "Overflow".
std::int16_t toWhole(Extended value);

// Largest whole number not above the value ("floor" in the show's formulas), as an
// extended value so that it can take part in an expression.
Extended floorOf(Extended value);

}  // namespace dv
