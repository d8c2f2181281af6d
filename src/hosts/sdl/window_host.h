#pragma once
#include <string>

#include "cli/options.h"

namespace dv {

// Plays the show in a window in real time, with sound and the PC's keys, and
// writes the command line's outputs (--screenshot, --record, --trace) as a
// headless run does. Returns the process's exit status: 0 for a show that ran
// (closing the window, Ctrl+F9, SIGINT and SIGTERM included), 1 when no window
// can be opened or an output failed, 2 when an output cannot be opened.
int runInWindow(const Options& options);

// Whether SDL reaches a display to open a window on. With none reachable, SDL
// falls back to drawing off screen; then `why` (if given) receives what keeps a
// window from showing, e.g. "no display (DISPLAY and WAYLAND_DISPLAY are not set)".
bool displayAvailable(std::string* why = nullptr);

}  // namespace dv
