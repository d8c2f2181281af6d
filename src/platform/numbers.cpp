#include "platform/numbers.h"

#include <cmath>

#include "platform/fault.h"

namespace dv {

std::int16_t toWhole(Extended value) {
    // Ties go to even, so -32768.5 still converts (to -32768) and 32767.5 does not.
    if (!(value >= Extended(-32768.5) && value < Extended(32767.5))) {
        throw PlatformFault(fault::overflow);
    }
    return static_cast<std::int16_t>(std::nearbyint(value));
}

Extended floorOf(Extended value) { return std::floor(value); }

}  // namespace dv
