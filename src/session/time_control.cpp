/*
 * Holds what the viewer asked for until the host acts on it. A request to move lands in seek_,
 * which takeSeek empties; the host then starts the new branch with beginBranch, frames below
 * live_from_ns_ count as unseen, and goesLive marks the branch as shown. unseen stores the time of
 * the frame it is given, and seekingTo, positionNs and lengthNs build on that time, so a frame has
 * to pass through unseen before they are asked about it.
 */
#include "session/time_control.h"

#include <algorithm>
#include <utility>

namespace dv {

void TimeControl::beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered) {
    // The scenes of the new branch may start elsewhere after its target.
    std::erase_if(scene_marks_ns_, [&](std::int64_t ns) { return ns >= live_from_ns; });
    // Copied before restart replaces the log, and only from a branch that went live: when a seek
    // is replaced while still unseen, shown_log_ keeps the branch the viewer saw last.
    if (live_) shown_log_ = log_;
    keys_ = std::move(keys);
    log_.restart(std::move(delivered));
    live_from_ns_ = live_from_ns;
    live_ = false;
    seek_.reset();
}

std::vector<TimedKey> TimeControl::branchKeys() const {
    std::vector<TimedKey> all = log_.keys();
    for (const TimedKey& key : keys_.remaining()) all.push_back(key);
    return all;
}

void TimeControl::markScene(std::int64_t time_ns) {
    const auto at = std::lower_bound(scene_marks_ns_.begin(), scene_marks_ns_.end(), time_ns);
    if (at == scene_marks_ns_.end() || *at != time_ns) scene_marks_ns_.insert(at, time_ns);
}

const KeyLog& TimeControl::shownLog() const { return live_ || !shown_any_ ? log_ : shown_log_; }

bool TimeControl::unseen(const Frame& frame) {
    frame_ns_ = frame.time_ns;
    furthest_ns_ = std::max(furthest_ns_, frame.time_ns);
    return frame.time_ns < live_from_ns_;
}

bool TimeControl::goesLive() {
    if (live_) return false;
    live_ = true;
    shown_any_ = true;
    return true;
}

std::int64_t TimeControl::positionNs(const Frame& frame) const {
    if (seek_) return *seek_;
    if (const auto target = seekingTo()) return *target;
    return frame.time_ns;
}

void TimeControl::togglePause(const Frame& frame) {
    paused_ = !paused_;
    // Pausing a seek ends it at the frame reached.
    if (paused_ && seekingTo()) live_from_ns_ = frame.time_ns;
    if (!paused_) steps_ = 0;
}

void TimeControl::stepBack(const Frame& frame) {
    if (!paused_) {
        seekTo(positionNs(frame) - seek_step_ns);
    } else if (steps_ > 0) {
        // Takes back a step asked but not yet let through, so no seek is needed.
        --steps_;
    } else if (const std::int64_t number = frameNumberAt(positionNs(frame)); number > 1) {
        // The frame before: frame numbers count from 1.
        seekTo(frameTimeNs(number - 1));
    }
}

void TimeControl::stepOn(const Frame& frame) {
    if (!paused_) {
        seekTo(positionNs(frame) + seek_step_ns);
    } else if (seek_ || seekingTo()) {
        seekTo(frameTimeNs(frameNumberAt(positionNs(frame)) + 1));
    } else {
        ++steps_;
    }
}

void TimeControl::seekTo(std::int64_t time_ns) {
    time_ns = std::max<std::int64_t>(time_ns, 0);
    steps_ = 0;
    // Past the target of the seek being played: no key lies between the two,
    // so the same branch plays on to the new target.
    if (!seek_ && seekingTo() && time_ns >= live_from_ns_) {
        // With a target of 20 s and the frame at 8 s, a seek to 25 s only moves live_from_ns_; one
        // to 15 s falls through and becomes a new seek.
        live_from_ns_ = time_ns;
        return;
    }
    seek_ = time_ns;
}

std::optional<std::int64_t> TimeControl::takeSeek() { return std::exchange(seek_, std::nullopt); }

bool TimeControl::setRateIndex(std::size_t index) {
    if (index == rate_index_) return false;
    rate_index_ = index;
    return true;
}

bool TimeControl::slower() { return setRateIndex(rate_index_ > 0 ? rate_index_ - 1 : 0); }

bool TimeControl::faster() { return setRateIndex(std::min(rate_index_ + 1, rates.size() - 1)); }

bool TimeControl::setRate(double rate) {
    const auto at = std::find(rates.begin(), rates.end(), rate);
    // The match is exact: 2.0 is found at index 3, while 1.5 returns false and leaves the rate as
    // it was.
    return at != rates.end() && setRateIndex(static_cast<std::size_t>(at - rates.begin()));
}

std::int64_t TimeControl::lengthNs() const {
    const auto target = seekingTo();
    return std::max(furthest_ns_, target ? *target : 0);
}

std::optional<std::int64_t> TimeControl::seekingTo() const {
    if (frame_ns_ < live_from_ns_ && !live_) return live_from_ns_;
    return std::nullopt;
}

}  // namespace dv
