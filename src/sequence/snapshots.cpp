/*
 * Keeps snapshots of a run in time order, so that a seek can go on from the nearest one before it.
 * A new snapshot enters only if it lies far enough from its neighbours, and the list is thinned
 * when its bytes pass the budget. A change of keys drops the snapshots it makes stale and raises a
 * version, by which offers from a run on older keys are refused. One mutex guards the list, the
 * keys and the byte count.
 */
#include "sequence/snapshots.h"

#include <algorithm>
#include <limits>

namespace dv {

namespace {

// What a kept snapshot holds besides its own size: the packed picture and the
// tones so far.
std::size_t keptBytes(const RunSnapshot& snapshot, const std::vector<std::uint8_t>& picture) {
    return sizeof(RunSnapshot) + picture.capacity() +
           snapshot.machine.speaker.tones().capacity() * sizeof(Tone);
}

}  // namespace

void SnapshotStore::followKeys(const std::vector<TimedKey>& keys) {
    const std::lock_guard lock(mutex_);
    const std::optional<std::int64_t> changed_ns = firstDifference(keys_, keys);
    if (!changed_ns) return;
    std::erase_if(kept_, [&](const Kept& kept) {
        // A snapshot at exactly the time of the change goes too: for a change at 5 s, one at 4.9 s
        // stays and one at 5 s is dropped.
        if (kept.snapshot.last_frame_ns < *changed_ns) return false;
        bytes_ -= kept.bytes;
        return true;
    });
    keys_ = keys;
    // Raised under the lock, so keys() hands out a matching pair and no offer on the old keys gets
    // in after the purge.
    version_.fetch_add(1, std::memory_order_release);
}

SnapshotStore::KeysVersion SnapshotStore::keys() const {
    const std::lock_guard lock(mutex_);
    return {keys_, version_.load(std::memory_order_relaxed)};
}

bool SnapshotStore::wantsLocked(std::int64_t frame_ns) const {
    if (frame_ns < spacing_ns_) return false;
    // In time order, one in each stretch of the spacing: after a seek back the
    // run comes again past the snapshots it kept.
    const auto later = std::lower_bound(kept_.begin(), kept_.end(), frame_ns, [](const Kept& kept, std::int64_t ns) {
        return kept.snapshot.last_frame_ns < ns;
    });
    // Both neighbours count: with a spacing of 10 and snapshots at 10 and 30, 20 is wanted, but 25
    // is too near the later one and 15 too near the earlier.
    if (later != kept_.end() && later->snapshot.last_frame_ns - frame_ns < spacing_ns_) return false;
    return later == kept_.begin() || frame_ns - std::prev(later)->snapshot.last_frame_ns >= spacing_ns_;
}

bool SnapshotStore::wants(std::int64_t frame_ns) const {
    const std::lock_guard lock(mutex_);
    return wantsLocked(frame_ns);
}

// No version is checked here, so the caller's run must be playing on the store's keys.
void SnapshotStore::atResumePoint(const Run& run, ResumePoint point) {
    const std::lock_guard lock(mutex_);
    keep(run, point);
}

void SnapshotStore::offer(const Run& run, ResumePoint point, std::uint64_t keys_version) {
    const std::lock_guard lock(mutex_);
    if (keys_version != version_.load(std::memory_order_relaxed)) return;
    keep(run, point);
}

void SnapshotStore::keep(const Run& run, ResumePoint point) {
    const std::int64_t frame_ns = run.machine.lastFrameNs();
    // Tested before takeSnapshot, so an unwanted resume point costs no copy of the machine's
    // state.
    if (!wantsLocked(frame_ns)) return;
    Kept kept{takeSnapshot(run, point), {}, 0};
    kept.picture = kept.snapshot.machine.display.packPicture();
    // Stored with the entry so that its removal subtracts exactly what was added.
    kept.bytes = keptBytes(kept.snapshot, kept.picture);
    bytes_ += kept.bytes;
    const auto later = std::lower_bound(kept_.begin(), kept_.end(), frame_ns, [](const Kept& k, std::int64_t ns) {
        return k.snapshot.last_frame_ns < ns;
    });
    // After a seek back this may land in the middle; the binary searches rely on the order.
    kept_.insert(later, std::move(kept));
    keepWithinBudget();
}

void SnapshotStore::keepWithinBudget() {
    // The latest stays: the run played ahead goes on from it.
    while (bytes_ > budget_bytes_ && kept_.size() > 1) {
        std::size_t narrowest = 0;
        std::int64_t narrowest_ns = std::numeric_limits<std::int64_t>::max();
        // Finds the snapshot whose removal leaves the narrowest gap, counting from 0 for the
        // first. With 10, 20, 25 and 40 the gaps would be 20, 15 and 20, so 20 goes. A tie drops
        // the earlier one.
        for (std::size_t i = 0; i + 1 < kept_.size(); ++i) {
            const std::int64_t before_ns = i > 0 ? kept_[i - 1].snapshot.last_frame_ns : 0;
            const std::int64_t gap_ns = kept_[i + 1].snapshot.last_frame_ns - before_ns;
            if (gap_ns < narrowest_ns) {
                narrowest = i;
                narrowest_ns = gap_ns;
            }
        }
        bytes_ -= kept_[narrowest].bytes;
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(narrowest));
    }
}

SnapshotStore::BranchStart SnapshotStore::branchAt(std::int64_t time_ns, const std::vector<TimedKey>& old_keys) {
    const std::vector<TimedKey> keys = keysBefore(old_keys, time_ns);
    // Must come before latestBefore, so that the snapshot chosen fits the shortened keys. Each
    // call takes the lock itself, so none is held here.
    followKeys(keys);
    BranchStart start{latestBefore(time_ns), {}};
    start.keys = splitAfterFrame(keys, start.from ? std::optional(start.from->last_frame_ns) : std::nullopt);
    return start;
}

std::optional<RunSnapshot> SnapshotStore::latestBefore(std::int64_t time_ns) const {
    std::unique_lock lock(mutex_);
    // Strictly before: a snapshot at time_ns itself is passed over.
    const auto later = std::lower_bound(kept_.begin(), kept_.end(), time_ns, [](const Kept& kept, std::int64_t ns) {
        return kept.snapshot.last_frame_ns < ns;
    });
    if (later == kept_.begin()) return std::nullopt;
    RunSnapshot snapshot = std::prev(later)->snapshot;
    const std::vector<std::uint8_t> picture = std::prev(later)->picture;
    // The copies are complete, so the picture is unpacked without keeping other threads waiting.
    lock.unlock();
    snapshot.machine.display.unpackPicture(picture);
    return snapshot;
}

std::optional<std::int64_t> SnapshotStore::latestNs() const {
    const std::lock_guard lock(mutex_);
    if (kept_.empty()) return std::nullopt;
    return kept_.back().snapshot.last_frame_ns;
}

std::size_t SnapshotStore::size() const {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

std::size_t SnapshotStore::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

// The stretch from 0 to the first snapshot counts, the one after the last does not: 10, 25 and 40
// give 15, an empty store 0.
std::int64_t SnapshotStore::widestGapNs() const {
    const std::lock_guard lock(mutex_);
    std::int64_t widest_ns = 0;
    std::int64_t before_ns = 0;
    for (const Kept& kept : kept_) {
        widest_ns = std::max(widest_ns, kept.snapshot.last_frame_ns - before_ns);
        before_ns = kept.snapshot.last_frame_ns;
    }
    return widest_ns;
}

}  // namespace dv
