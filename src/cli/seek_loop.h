#pragma once
// The loop that plays a session for the players that seek (the window, the
// page): a seek (HostSeek) plays the run again on a fresh machine from the
// latest snapshot before its target, unseen up to it, with the keys from the
// target on dropped. Both players run this one loop.
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/capture.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "sequence/snapshots.h"
#include "session/seeking_host.h"
#include "session/session.h"
#include "session/tour.h"

namespace dv {

// The machine's settings for a session's run; `trace` receives the platform calls.
MachineConfig machineConfigFor(const Session& session, TraceSink* trace);

// Plays the show to its end, or until the host ends the run, then presents the
// final frame. Returns 1 when a recording failed meanwhile (said to `reporter`,
// the run's outputs), else the show's status; `quit` (if given) is set when the host ended the run.
// With `snapshots`, the run keeps snapshots there; with `from`, it goes on from
// that snapshot.
// With `loop`, the show starts again each time it ends (Machine::startShowAgain)
// until the host ends the run.
int playToEnd(Machine& machine, Reporter& reporter, ResumeSink* snapshots = nullptr,
              const RunSnapshot* from = nullptr, bool* quit = nullptr, bool loop = false);

struct SeekingRun {
    int status = 0;                        // as playToEnd's
    std::optional<std::uint32_t> seed_taken;
    std::int64_t ended_at_ns = 0;          // virtual time when the last run ended
    bool quit = false;                     // the host ended the run (HostQuit)
};

// Plays `session` on `host` (its first branch begun) to its end or until the host
// ends the run, every seek on a fresh machine; `trace` follows the first run only;
// `tour` (if given) hears where the scenes start. A looped session starts the
// show again each time it ends.
// The runs keep snapshots in `snapshots` and follow the branch's keys there, and
// a seek plays on from the latest one before its target, whoever kept it (a run
// played ahead shares the store).
SeekingRun playSeeking(SeekingHost& host, const Session& session, Reporter& reporter, SnapshotStore& snapshots,
                       TraceSink* trace = nullptr, Tour* tour = nullptr);

}  // namespace dv
