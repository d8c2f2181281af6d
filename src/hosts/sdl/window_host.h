#pragma once
#include "cli/options.h"

namespace dv {

// Plays the show in a window in real time, with sound and the PC's keys.
// Returns the process's exit status.
int runInWindow(const Options& options);

}  // namespace dv
