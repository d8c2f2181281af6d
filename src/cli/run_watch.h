#pragma once
// What a player's run tells its host and keeps while it plays: where each scene
// starts (the first resume point of its kind, for the seek bar's marks), and the
// snapshots that seeks play on from.
#include <cstdint>
#include <optional>

#include "run/run.h"
#include "sequence/snapshots.h"

namespace dv {

// `PlayerHost` has markScene(std::int64_t time_ns) and branchKeys(), the keys of
// the branch it plays: the snapshots follow them as they change.
template <class PlayerHost>
class RunWatch final : public ResumeSink {
public:
    RunWatch(SnapshotStore& snapshots, PlayerHost& host) : snapshots_(snapshots), host_(host) {}

    // A run begins, from the start or at a snapshot's resume point.
    void begin(std::optional<ResumePoint> at) { last_ = at; }

    void atResumePoint(const Run& run, ResumePoint point) override {
        if (point != last_) host_.markScene(run.machine.lastFrameNs());
        last_ = point;
        snapshots_.followKeys(host_.branchKeys());
        snapshots_.atResumePoint(run, point);
    }

private:
    SnapshotStore& snapshots_;
    PlayerHost& host_;
    std::optional<ResumePoint> last_;
};

}  // namespace dv
