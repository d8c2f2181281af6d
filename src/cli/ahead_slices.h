#pragma once
// The run played ahead (AheadPlay) for the page, in the slices of idle time its
// host gives it: no thread, one machine of its own, the shared snapshot store.
#include <chrono>
#include <cstdint>
#include <optional>

#include "hosts/web/page_ahead.h"
#include "sequence/ahead_play.h"

namespace dv {

class AheadSlices final : public PageAhead {
public:
    AheadSlices(SnapshotStore& snapshots, const MachineConfig& config) : play_(snapshots, config) {}

    void playUpTo(std::int64_t time_ns) override { play_.playUpTo(time_ns); }
    void askPreview(std::int64_t time_ns) override { play_.askPreview(time_ns); }
    std::optional<Preview> takePreview() override { return play_.takePreview(); }
    bool work(std::chrono::nanoseconds budget) override { return play_.work(budget); }
    std::int64_t playedNs() const override { return play_.playedNs(); }

private:
    AheadPlay play_;
};

}  // namespace dv
