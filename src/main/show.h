#pragma once
// The show's entry and sequence, and the key poll shared by its scene loops.
#include "main/run.h"
#include "platform/machine.h"

namespace dv {

// Plays the whole show on `machine`: start-up, the seven steps in order, and the
// stop screen if a fault or Ctrl+Break ends it early. Returns the exit status (0).
int playShow(Machine& machine);

// The show itself: start-up and the seven sequence steps.
void runShow(Run& run);

// The key poll that ends every pass of a scene loop: lastKey = readKey; true when
// a key was found.
bool pollKey(Run& run);

// The credit line at the top left for up to 3 s or until another key.
void showCredit(Run& run);

}  // namespace dv
