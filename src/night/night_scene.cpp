// Placeholder until the night scene is built: the sequence runs straight through.
#include "night/night_scene.h"

namespace dv {
void buildNightScene(Run&) {}
void runNightScene(Run&) {}
}  // namespace dv
