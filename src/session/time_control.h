#pragma once
// The player's time control, one for the window and the page alike: pause, frame
// steps, seeks, the playback rate, the scene marks of the seek bar and the keys
// of the branch of the run that plays. A host hands it each presented frame and
// what the viewer asks for; it answers whether the frame is played unseen (on
// the way to a seek's target), whether it holds (paused), and which seek to throw
// (HostSeek) for the run's seek loop to play.
//
// Chords count one by one: a second seek or frame step asked before the first
// is played goes on from where the first leads. A seek asked while one is still
// played unseen replaces it (one ahead of its target just moves the target on),
// and a pause then ends it at the frame reached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"
#include "session/key_log.h"
#include "session/timed_key.h"

namespace dv {

class TimeControl {
public:
    static constexpr std::array<double, 5> rates{0.25, 0.5, 1.0, 2.0, 4.0};
    static constexpr std::size_t normal_rate = 2;
    static constexpr std::int64_t seek_step_ns = 5'000'000'000;

    explicit TimeControl(KeySchedule keys = {}) : keys_(std::move(keys)) {}

    // The branch that plays (see SeekingHost).
    void beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered);
    std::vector<TimedKey> branchKeys() const;
    void markScene(std::int64_t time_ns);
    const std::vector<std::int64_t>& sceneMarks() const { return scene_marks_ns_; }
    KeyLog& log() { return log_; }
    // What the run has shown: the branch's log once it shows frames; while a
    // seek is still played unseen, the log of the branch shown last, up to its
    // last frame shown, since a quit then ends the run as it stood.
    const KeyLog& shownLog() const;
    // Whether any branch has shown a frame.
    bool shownAny() const { return shown_any_; }

    // Takes in a presented frame; true when it is played unseen.
    bool unseen(const Frame& frame);
    // True at the branch's first frame shown: the host takes the wall clock and
    // the sound up from it.
    bool goesLive();
    void deliverDue(std::int64_t time_ns, MachinePort& machine) { keys_.deliverDue(time_ns, machine); }

    // What the viewer asks for, at `frame` (the frame shown or being played).
    void togglePause(const Frame& frame);
    void stepBack(const Frame& frame);
    void stepOn(const Frame& frame);
    void seekTo(std::int64_t time_ns);
    // Returns whether the rate changed.
    bool slower();
    bool faster();
    bool setRate(double rate);

    // Whether the frame shown stays on screen: paused with no step or seek asked.
    bool holds() const { return paused_ && steps_ == 0 && !seek_; }
    // After a hold: a frame step asked lets one frame through.
    void endHold() {
        if (steps_ > 0) --steps_;
    }
    // The seek to throw as HostSeek, if one was asked.
    std::optional<std::int64_t> takeSeek();

    bool paused() const { return paused_; }
    double rate() const { return rates[rate_index_]; }
    bool atTopRate() const { return rate_index_ == rates.size() - 1; }
    // The run so far: the latest frame of any branch, or a seek's target ahead.
    std::int64_t lengthNs() const;
    // The target of the seek played unseen, if one is.
    std::optional<std::int64_t> seekingTo() const;

private:
    // Where the viewer stands: the target of a seek asked or being played, else
    // the frame's time.
    std::int64_t positionNs(const Frame& frame) const;
    bool setRateIndex(std::size_t index);

    KeySchedule keys_;
    KeyLog log_;
    KeyLog shown_log_;                          // the branch shown last, while a seek plays unseen
    std::vector<std::int64_t> scene_marks_ns_;  // in time order
    std::int64_t live_from_ns_ = 0;             // frames before it are played unseen
    std::int64_t furthest_ns_ = 0;
    std::int64_t frame_ns_ = 0;                 // the frame taken in last
    bool live_ = false;
    bool shown_any_ = false;
    bool paused_ = false;
    int steps_ = 0;                             // frame steps asked while paused
    std::optional<std::int64_t> seek_;
    std::size_t rate_index_ = normal_rate;
};

}  // namespace dv
