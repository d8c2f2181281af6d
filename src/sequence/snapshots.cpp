#include "sequence/snapshots.h"

#include <algorithm>

namespace dv {

void SnapshotStore::atResumePoint(const Run& run, ResumePoint point) {
    const std::int64_t frame_ns = run.machine.lastFrameNs();
    if (frame_ns < spacing_ns_) return;
    // In time order, one in each stretch of the spacing: after a seek back the
    // run comes again past the snapshots it kept.
    const auto later = std::lower_bound(snapshots_.begin(), snapshots_.end(), frame_ns,
                                        [](const RunSnapshot& snapshot, std::int64_t ns) {
                                            return snapshot.last_frame_ns < ns;
                                        });
    if (later != snapshots_.end() && later->last_frame_ns - frame_ns < spacing_ns_) return;
    if (later != snapshots_.begin() && frame_ns - std::prev(later)->last_frame_ns < spacing_ns_) return;
    snapshots_.insert(later, takeSnapshot(run, point));
}

std::optional<RunSnapshot> SnapshotStore::branchAt(std::int64_t time_ns,
                                                   std::optional<std::int64_t> first_dropped_key_ns) {
    if (first_dropped_key_ns) {
        std::erase_if(snapshots_, [&](const RunSnapshot& snapshot) {
            return snapshot.last_frame_ns >= *first_dropped_key_ns;
        });
    }
    const auto before = std::find_if(snapshots_.rbegin(), snapshots_.rend(),
                                     [&](const RunSnapshot& snapshot) { return snapshot.last_frame_ns < time_ns; });
    if (before == snapshots_.rend()) return std::nullopt;
    return *before;
}

}  // namespace dv
