#include "sequence/ahead_play.h"

#include <algorithm>

#include "session/timed_key.h"

namespace dv {

// Plays unseen: delivers the keys, pictures the frame a preview asks for, and
// stops the run when the keys change or the slice is interrupted.
class AheadPlay::AheadHost final : public Host {
public:
    // A run from the frame at `from_ns` (-1 from the start), which ends at the
    // preview's frame when `to_preview`.
    AheadHost(AheadPlay& play, std::vector<TimedKey> keys, std::int64_t from_ns, bool to_preview)
        : play_(play), keys_(std::move(keys)), before_ns_(from_ns), to_preview_(to_preview) {}
    void presentFrame(const Frame& frame, MachinePort& machine) override {
        if (play_.interrupted_.load(std::memory_order_relaxed) ||
            play_.snapshots_.keysVersion() != play_.keys_version_) {
            throw Stop{};
        }
        keys_.deliverDue(frame.time_ns, machine);
        if (play_.preview(frame, before_ns_) && to_preview_) throw Stop{};
        before_ns_ = frame.time_ns;
    }
    // As in the window and the page: the player may always press one.
    bool keysMayCome() const override { return true; }

private:
    AheadPlay& play_;
    KeySchedule keys_;
    std::int64_t before_ns_;  // the frame before
    bool to_preview_;
};

// Offers the store each resume point and keeps the latest, ending the slice at
// the first one past its deadline or the horizon.
class AheadPlay::AheadSink final : public ResumeSink {
public:
    AheadSink(AheadPlay& play, std::chrono::steady_clock::time_point deadline) : play_(play), deadline_(deadline) {}
    void atResumePoint(const Run& run, ResumePoint point) override {
        play_.snapshots_.offer(run, point, play_.keys_version_);
        if (std::chrono::steady_clock::now() < deadline_ &&
            run.machine.lastFrameNs() < play_.horizon_ns_.load(std::memory_order_relaxed)) {
            return;
        }
        play_.reached_ = takeSnapshot(run, point);
        throw Stop{};
    }

private:
    AheadPlay& play_;
    std::chrono::steady_clock::time_point deadline_;
};

AheadPlay::AheadPlay(SnapshotStore& snapshots, const MachineConfig& config) : snapshots_(snapshots), config_(config) {
    config_.trace = nullptr;
}

void AheadPlay::askPreview(std::int64_t time_ns) {
    const std::lock_guard lock(preview_mutex_);
    preview_asked_ns_ = time_ns;
}

std::optional<Preview> AheadPlay::takePreview() {
    const std::lock_guard lock(preview_mutex_);
    return std::exchange(preview_made_, std::nullopt);
}

void AheadPlay::followKeys() {
    SnapshotStore::KeysVersion now = snapshots_.keys();
    if (now.version == keys_version_) return;
    const std::optional<std::int64_t> parted_ns = firstDifference(keys_, now.keys);
    if (reached_ && parted_ns && reached_->last_frame_ns >= *parted_ns) reached_.reset();
    if (parted_ns) ended_ = false;
    keys_ = std::move(now.keys);
    keys_version_ = now.version;
    notePlayed();
}

void AheadPlay::notePlayed() {
    if (ended_) return;
    played_ns_.store(std::max(reached_ ? reached_->last_frame_ns : 0, snapshots_.latestNs().value_or(0)),
                     std::memory_order_relaxed);
}

bool AheadPlay::work(std::chrono::nanoseconds budget) {
    interrupted_.store(false, std::memory_order_relaxed);
    followKeys();
    std::optional<std::int64_t> asked_ns;
    {
        const std::lock_guard lock(preview_mutex_);
        asked_ns = preview_asked_ns_;
    }
    // A preview of time played ahead is made from the snapshot before it; one of
    // time beyond waits for the run to reach it.
    const bool more = !ended_ && playedNs() < horizon_ns_.load(std::memory_order_relaxed);
    if (asked_ns && (*asked_ns <= playedNs() || !more)) {
        makePreview(*asked_ns);
        return true;
    }
    if (more) playOn(std::chrono::steady_clock::now() + budget);
    return more;
}

void AheadPlay::playOn(std::chrono::steady_clock::time_point deadline) {
    std::optional<RunSnapshot> from = snapshots_.latestBefore(INT64_MAX);
    if (reached_ && (!from || reached_->last_frame_ns > from->last_frame_ns)) from = reached_;
    const std::optional<std::int64_t> from_ns = from ? std::optional(from->last_frame_ns) : std::nullopt;
    AheadHost host(*this, splitAfterFrame(keys_, from_ns).to_come, from_ns.value_or(-1), false);
    AheadSink sink(*this, deadline);
    Machine machine(host, config_);
    try {
        if (from) {
            resumeShow(machine, *from, &sink);
        } else {
            playShow(machine, &sink);
        }
        ended_ = true;
        played_ns_.store(machine.lastFrameNs(), std::memory_order_relaxed);
    } catch (const Stop&) {
    }
    notePlayed();
}

void AheadPlay::makePreview(std::int64_t time_ns) {
    std::optional<RunSnapshot> from = snapshots_.latestBefore(time_ns);
    if (reached_ && reached_->last_frame_ns < time_ns && (!from || reached_->last_frame_ns > from->last_frame_ns)) {
        from = reached_;
    }
    const std::optional<std::int64_t> from_ns = from ? std::optional(from->last_frame_ns) : std::nullopt;
    AheadHost host(*this, splitAfterFrame(keys_, from_ns).to_come, from_ns.value_or(-1), true);
    Machine machine(host, config_);
    try {
        if (from) {
            resumeShow(machine, *from);
        } else {
            playShow(machine);
        }
    } catch (const Stop&) {
        return;  // made, or to make again on the keys as they now stand
    }
    // The run ended before the time asked: its last picture stands for it.
    const std::lock_guard lock(preview_mutex_);
    if (preview_asked_ns_ == time_ns) {
        preview_asked_ns_.reset();
        preview_made_ = previewOf(machine.currentFrame());
    }
}

bool AheadPlay::preview(const Frame& frame, std::int64_t before_ns) {
    const std::lock_guard lock(preview_mutex_);
    if (!preview_asked_ns_ || frame.time_ns < *preview_asked_ns_ || before_ns >= *preview_asked_ns_) return false;
    preview_made_ = previewOf(frame);
    preview_asked_ns_.reset();
    return true;
}

}  // namespace dv
