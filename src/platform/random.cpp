/*
 * Takes a single's bits unconverted: 0.0 and -0.0 seed differently.
 */
#include "platform/random.h"

#include <bit>

namespace dv {

std::uint32_t RandomSource::seedOf(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace dv
