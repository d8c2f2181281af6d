#pragma once
// The runs the command line builds: each opens the outputs asked for, makes the
// machine and its host, plays the show and finishes the outputs.
#include <cstdint>
#include <filesystem>

#include "capture/capture.h"
#include "cli/options.h"
#include "platform/machine.h"

namespace dv {

// `dangavilkiai --headless ...`: returns the exit status.
int runHeadless(const Options& options);

// `dangavilkiai` in a window: returns 0 for a show that ran (closing the window,
// Ctrl+F9, SIGINT and SIGTERM included), 1 when no window can be opened or an
// output failed, 2 when an output cannot be opened.
int runInWindow(const Options& options);

// The machine's settings from the command line.
MachineConfig machineConfigFor(const Options& options, std::int64_t default_start_ns,
                               TraceSink* trace);

// The outputs the command line asks for.
OutputRequests outputRequestsFor(const Options& options);

// Where the window's Ctrl+F5 and Ctrl+F7 save: --output-dir, or the current
// folder, as an absolute path.
std::filesystem::path outputFolderOf(const Options& options);

// Plays the show to its end, or until the host ends the run, then presents the
// final frame. Returns 1 when a recording failed meanwhile (said on stderr),
// else the show's status.
int playToEnd(Machine& machine, Outputs& outputs);

}  // namespace dv
