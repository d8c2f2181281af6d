#pragma once
// Snapshots of a run at its resume points, one every so much virtual time, so
// that a seek plays on from the latest one before its target instead of from
// the start.
//
// Every snapshot is of the branch's keys as the store knows them: a key that
// comes, goes or moves at some time makes each snapshot from that time on wrong,
// and drops it. Their memory is bounded: a snapshot keeps its picture packed, and
// past the budget the one whose going leaves the narrowest gap goes, so that the
// spacing widens evenly over the run and a seek anywhere stays about as fast.
// The store may be shared between threads: a run played ahead feeds it too.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "run/run.h"
#include "sequence/sequence.h"
#include "session/session.h"

namespace dv {

class SnapshotStore final : public ResumeSink {
public:
    static constexpr std::int64_t default_spacing_ns = 30'000'000'000;
    static constexpr std::size_t default_budget_bytes = std::size_t{48} << 20;

    explicit SnapshotStore(std::int64_t spacing_ns = default_spacing_ns,
                           std::size_t budget_bytes = default_budget_bytes)
        : spacing_ns_(spacing_ns), budget_bytes_(budget_bytes) {}

    // The branch's keys as they now stand, those received and those to come. A
    // change drops the snapshots from its time on and counts a new version.
    void followKeys(const std::vector<TimedKey>& keys);
    struct KeysVersion {
        std::vector<TimedKey> keys;
        std::uint64_t version = 0;
    };
    KeysVersion keys() const;
    std::uint64_t keysVersion() const { return version_.load(std::memory_order_acquire); }

    // The live run's resume points, on the keys as they stand.
    void atResumePoint(const Run& run, ResumePoint point) override;
    // Whether a run whose last frame is at `frame_ns` would be kept there.
    bool wants(std::int64_t frame_ns) const;
    // A run played on the keys of `keys_version`: kept only while they stand.
    void offer(const Run& run, ResumePoint point, std::uint64_t keys_version);

    // A seek to `time_ns` starts a new branch there with the keys of the old one
    // (`old_keys`) before it. Where it goes on from: the latest snapshot before
    // the target, if any, and the branch's keys split at its last frame.
    struct BranchStart {
        std::optional<RunSnapshot> from;
        KeysAtFrame keys;
    };
    BranchStart branchAt(std::int64_t time_ns, const std::vector<TimedKey>& old_keys);

    // The latest snapshot whose last frame is before `time_ns`, and the last frame
    // of the latest of all.
    std::optional<RunSnapshot> latestBefore(std::int64_t time_ns) const;
    std::optional<std::int64_t> latestNs() const;

    std::size_t size() const;
    // The memory the snapshots take, about.
    std::size_t bytes() const;
    // The widest stretch of virtual time from the start to the latest snapshot
    // that has none: what the slowest seek into it plays unseen.
    std::int64_t widestGapNs() const;

private:
    struct Kept {
        RunSnapshot snapshot;  // without its picture
        std::vector<std::uint8_t> picture;
        std::size_t bytes = 0;
    };
    bool wantsLocked(std::int64_t frame_ns) const;
    void keep(const Run& run, ResumePoint point);
    void keepWithinBudget();

    const std::int64_t spacing_ns_;
    const std::size_t budget_bytes_;
    mutable std::mutex mutex_;
    std::vector<Kept> kept_;  // in time order
    std::size_t bytes_ = 0;
    std::vector<TimedKey> keys_;
    std::atomic<std::uint64_t> version_{0};
};

}  // namespace dv
