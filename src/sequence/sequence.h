#pragma once
// The show's entry and its sequence of scenes.
#include <cstdint>

#include "platform/machine.h"
#include "run/run.h"

namespace dv {

// The whole state of a run at a resume point: a fresh machine given it goes on
// as the run did from there.
struct RunSnapshot {
    MachineState machine;
    RunValues values;
    ResumePoint point = ResumePoint::NightPass;
    std::int64_t last_frame_ns = 0;  // the last frame presented before it
};

RunSnapshot takeSnapshot(const Run& run, ResumePoint point);

// Plays the whole show on `machine`: start-up, the seven steps in order, and the
// stop screen if a fault or Ctrl+Break ends it early; `resume` hears of every
// resume point. Returns the exit status (0).
int playShow(Machine& machine, ResumeSink* resume = nullptr);

// Plays the show on from `snapshot`, put into `machine` (one of the run's
// configuration), to the end as playShow does.
int resumeShow(Machine& machine, const RunSnapshot& snapshot, ResumeSink* resume = nullptr);

// The show itself: start-up and the seven sequence steps.
void runShow(Run& run);

}  // namespace dv
