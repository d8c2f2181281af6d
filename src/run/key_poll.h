#pragma once
// What every scene loop ends with: the key poll, and the credit line that "?"
// shows.
#include "run/run.h"

namespace dv {

// The key poll that ends every pass of a scene loop: lastKey = readKey; true when
// a key was found.
bool pollKey(Run& run);

// The credit line at the top left for up to 3 s or until another key.
void showCredit(Run& run);

}  // namespace dv
