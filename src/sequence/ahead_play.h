#pragma once
// A run played ahead of the one shown, unseen, on the branch's keys as they
// stand (no new ones), that keeps snapshots of time not yet watched, so that a
// seek there is as fast as one into time played, and that pictures any moment
// (a preview). It works in slices of wall time and keeps where it got to, so
// that whatever drives it (a thread of its own, or idle time between frames)
// has control back soon. A key that changes the future drops what it played
// past the key's time (the store drops its snapshots) and it goes on from
// before it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/machine.h"
#include "platform/preview.h"
#include "sequence/sequence.h"
#include "sequence/snapshots.h"

namespace dv {

class AheadPlay final : public PlayAhead {
public:
    // `config` is the run's (its trace is not followed).
    AheadPlay(SnapshotStore& snapshots, const MachineConfig& config);

    // How far to play: up to the frame at `time_ns`. From any thread.
    void playUpTo(std::int64_t time_ns) override { horizon_ns_.store(time_ns, std::memory_order_relaxed); }
    // The frame a seek to `time_ns` would show, made as soon as the run played
    // ahead reaches it. From any thread.
    void askPreview(std::int64_t time_ns) override;
    std::optional<Preview> takePreview() override;
    // The last frame played ahead on the keys as they stand.
    std::int64_t playedNs() const { return played_ns_.load(std::memory_order_relaxed); }

    // Plays for about `budget` of wall time (to the next resume point past it):
    // the preview asked for, else on ahead. Returns whether there is more to do.
    bool work(std::chrono::nanoseconds budget);
    // Ends the slice under way at its next frame. From any thread.
    void interrupt() { interrupted_.store(true, std::memory_order_relaxed); }

private:
    class AheadHost;
    class AheadSink;
    struct Stop {};

    void followKeys();
    void notePlayed();
    void makePreview(std::int64_t time_ns);
    void playOn(std::chrono::steady_clock::time_point deadline);
    // Pictures `frame` if it is the one asked for (the first at or after its
    // time; the frame before was at `before_ns`).
    bool preview(const Frame& frame, std::int64_t before_ns);

    SnapshotStore& snapshots_;
    MachineConfig config_;
    std::vector<TimedKey> keys_;
    std::uint64_t keys_version_ = ~std::uint64_t{0};
    std::optional<RunSnapshot> reached_;  // the latest resume point played ahead to
    bool ended_ = false;                  // the run played ahead ended
    std::atomic<std::int64_t> horizon_ns_{0};
    std::atomic<std::int64_t> played_ns_{0};
    std::atomic<bool> interrupted_{false};

    std::mutex preview_mutex_;
    std::optional<std::int64_t> preview_asked_ns_;
    std::optional<Preview> preview_made_;
};

}  // namespace dv
