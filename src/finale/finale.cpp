// Placeholder until the finale is built: the sequence runs straight through.
#include "finale/finale.h"

namespace dv {
void runFinale(Run&) {}
}  // namespace dv
