#include "cli/seek_loop.h"

#include "cli/tour_watch.h"

namespace dv {

namespace {

// What a run tells its host (and its tour) and keeps while it plays: where each
// scene starts (the first resume point of its kind, for the seek bar's marks),
// and the snapshots, on the branch's keys as they stand (a key pressed
// meanwhile drops those that lack it).
class RunWatch final : public ResumeSink {
public:
    RunWatch(SnapshotStore& snapshots, SeekingHost& host, Tour* tour)
        : snapshots_(snapshots), host_(host), tour_(tour) {}

    // A run begins, from the start or at a snapshot's resume point.
    void begin(std::optional<ResumePoint> at) { last_ = at; }

    void atResumePoint(const Run& run, ResumePoint point) override {
        if (point != last_) {
            host_.markScene(run.machine.lastFrameNs());
            if (tour_) tour_->sceneStarts(tourSceneOf(point), run.machine.lastFrameNs());
        }
        last_ = point;
        snapshots_.followKeys(host_.branchKeys());
        snapshots_.atResumePoint(run, point);
    }

private:
    SnapshotStore& snapshots_;
    SeekingHost& host_;
    Tour* tour_;
    std::optional<ResumePoint> last_;
};

}  // namespace

MachineConfig machineConfigFor(const Session& session, TraceSink* trace) {
    MachineConfig config;
    config.speed = session.speed;
    config.start_time_of_day_ns = session.start_time_of_day_ns;
    config.seed = session.seed;
    config.trace = trace;
    return config;
}

int playToEnd(Machine& machine, Reporter& reporter, ResumeSink* snapshots, const RunSnapshot* from, bool* quit,
              bool loop) {
    try {
        int status = from ? resumeShow(machine, *from, snapshots) : playShow(machine, snapshots);
        // A looped run ends only when its host ends it.
        while (loop) {
            machine.startShowAgain();
            status = playShow(machine, snapshots);
        }
        machine.presentFinalFrame();
        return status;
    } catch (const HostQuit&) {
        if (quit) *quit = true;
        return 0;
    } catch (const RecordError& error) {
        reporter.report(error.what());
        return 1;
    }
}

SeekingRun playSeeking(SeekingHost& host, const Session& session, Reporter& reporter, SnapshotStore& snapshots,
                       TraceSink* trace, Tour* tour) {
    RunWatch watch(snapshots, host, tour);
    std::optional<RunSnapshot> from;
    for (bool first = true;; first = false) {
        Machine machine(host, machineConfigFor(session, first ? trace : nullptr));
        watch.begin(from ? std::optional(from->point) : std::nullopt);
        try {
            bool quit = false;
            const int status = playToEnd(machine, reporter, &watch, from ? &*from : nullptr, &quit, session.loop);
            return {status, machine.seedTaken(), machine.nowNs(), quit};
        } catch (const HostSeek& seek) {
            SnapshotStore::BranchStart start = snapshots.branchAt(seek.time_ns, host.branchKeys());
            from = std::move(start.from);
            host.beginBranch(KeySchedule(std::move(start.keys.to_come)), seek.time_ns,
                             std::move(start.keys.received));
            if (tour) tour->branchFrom(from ? from->last_frame_ns + 1 : 0);
        }
    }
}

}  // namespace dv
