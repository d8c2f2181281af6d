#include "platform/numbers.h"

#include <cmath>

#include "platform/fault.h"

namespace dv {

void overflowFault() { throw PlatformFault(fault::overflow); }

Extended floorOf(Extended value) { return std::floor(value); }

}  // namespace dv
