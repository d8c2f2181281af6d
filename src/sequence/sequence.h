#pragma once
// The show's entry and its sequence of scenes.
#include "platform/machine.h"
#include "run/run.h"

namespace dv {

// Plays the whole show on `machine`: start-up, the seven steps in order, and the
// stop screen if a fault or Ctrl+Break ends it early. Returns the exit status (0).
int playShow(Machine& machine);

// The show itself: start-up and the seven sequence steps.
void runShow(Run& run);

}  // namespace dv
