#pragma once
// The runs the command line builds: each opens the outputs asked for, makes the
// machine and its host, plays the show and finishes the outputs.
#include <cstdint>
#include <filesystem>

#include "capture/capture.h"
#include "cli/options.h"
#include "cli/seek_loop.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "session/key_log.h"
#include "session/session.h"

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

// The session a run plays: the --session file (throws SessionError), or the
// command line's keys (`default_keys` without --keys), seed, start time
// (`default_start_ns` without --start-time) and speed.
Session sessionFor(const Options& options, std::int64_t default_start_ns,
                   const std::vector<TimedKey>& default_keys);

// Writes --save-session's file, if asked, from the session played and what the
// run did: its seed and every key it received. Returns 1 when it could not be
// written (said on stderr), else 0.
int saveSessionIfAsked(const Options& options, const Session& played,
                       std::optional<std::uint32_t> seed_taken, const KeyLog& log);

// When --start-at is past the run's last frame, says so in one line and returns
// 2; else 0.
int startPastTheEnd(const Options& options, std::int64_t last_frame_ns, Outputs& outputs);

// The outputs the command line asks for.
OutputRequests outputRequestsFor(const Options& options);

// Where the window's Ctrl+F5 and Ctrl+F7 save: --output-dir, or the current
// folder, as an absolute path.
std::filesystem::path outputFolderOf(const Options& options);

}  // namespace dv
