// Placeholder until the saucer scene is built: the sequence runs straight through.
#include "saucer/saucer_scene.h"

namespace dv {
void setUpSaucerScene(Run&) {}
void runSaucerScene(Run&) {}
void runDeparture(Run&) {}
}  // namespace dv
