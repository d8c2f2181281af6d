#pragma once
#include "cli/options.h"

namespace dv {

// `dangavilkiai replay SCRIPT ...`: runs the script's calls on a fresh machine on
// virtual time and writes the final frame and the sound. Exit status 0; 1 when a
// call faults (`dangavilkiai: SCRIPT:N: MESSAGE` on stderr, nothing written); 2
// for a malformed line (`dangavilkiai: SCRIPT:N: ...`), an unreadable script or an
// output that cannot be written.
int runReplay(const Options& options);

}  // namespace dv
