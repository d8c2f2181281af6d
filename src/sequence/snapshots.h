#pragma once
// Snapshots of a run at its resume points, one every so much virtual time, so
// that a seek plays on from the latest one before its target instead of from
// the start.
#include <cstdint>
#include <optional>
#include <vector>

#include "run/run.h"
#include "sequence/sequence.h"

namespace dv {

class SnapshotStore final : public ResumeSink {
public:
    static constexpr std::int64_t default_spacing_ns = 30'000'000'000;

    explicit SnapshotStore(std::int64_t spacing_ns = default_spacing_ns) : spacing_ns_(spacing_ns) {}

    void atResumePoint(const Run& run, ResumePoint point) override;

    // A seek to `time_ns` starts a new branch there, with the old branch's keys
    // before it: the snapshots from the first key it drops on (at
    // `first_dropped_key_ns`, if any) are dropped too. Returns the latest one
    // before the target, from whose last frame the run plays on unseen.
    std::optional<RunSnapshot> branchAt(std::int64_t time_ns, std::optional<std::int64_t> first_dropped_key_ns);

    std::size_t size() const { return snapshots_.size(); }

private:
    std::int64_t spacing_ns_ = 0;
    std::vector<RunSnapshot> snapshots_;
};

}  // namespace dv
