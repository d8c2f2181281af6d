// Placeholder until the light burst is built: the sequence runs straight through.
#include "draw/scenery.h"

namespace dv {
void drawLightBurst(Run&) {}
}  // namespace dv
