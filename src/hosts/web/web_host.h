#pragma once
// The web page's host: draws each presented frame on the page's canvas, yields
// to the browser at every frame (Asyncify) and paces virtual time to the page's
// clock, delivers the keys that are due, schedules the speaker's tones in
// WebAudio and hands each frame to the run's outputs. The page's player controls
// (pause, seeks, frame steps, the rate, the session link) act here as the
// window's do: a seek back throws HostSeek for the run to be played again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/capture.h"
#include "platform/host.h"
#include "session/key_log.h"
#include "session/session.h"
#include "session/timed_key.h"

namespace dv {

class WebHost : public Host {
public:
    // `await_start`: hold the first frame until the page's start gesture.
    // `timeline`: keys to press at their virtual times, besides the page's own.
    // `session`: the run's start time, seed and speed, for the session link.
    WebHost(bool await_start, KeySchedule timeline, Outputs& outputs, Session session);

    void presentFrame(const Frame& frame, MachinePort& machine) override;

    // A fresh machine plays the run again: `keys` are the keys still to come,
    // `delivered` those it received already (when it goes on from a snapshot),
    // frames before `live_from_ns` are played unseen.
    void beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered = {});
    const KeyLog& keyLog() const { return log_; }
    // The branch's keys: those received and those still to come.
    std::vector<TimedKey> branchKeys() const;
    // A scene starts at this time of the run: the seek bar marks it.
    void markScene(std::int64_t time_ns);

private:
    double rate() const;
    void goLive(const Frame& frame, const MachinePort& machine);
    void rebase(const Frame& frame);
    void takeControls(const Frame& frame);
    void holdWhilePaused(const Frame& frame);
    void showPlayer(const Frame& frame);
    void draw(const Frame& frame);
    void pace(const Frame& frame);
    void yieldToBrowser();
    void scheduleTones(const MachinePort& machine, const Frame& frame);
    void deliverKeys(const Frame& frame, MachinePort& machine);

    std::vector<std::uint32_t> rgba_;   // 640 x 480 canvas pixels, R G B A in memory order
    bool await_start_ = false;
    bool started_ = false;
    bool halted_shown_ = false;
    double base_wall_ms_ = 0;           // the page's clock at virtual time base_virtual_ns_
    double base_virtual_ns_ = 0;
    double last_yield_ms_ = 0;          // when the browser last had a turn
    std::size_t tones_scheduled_ = 0;   // the speaker's tones already handed to the page
    KeySchedule timeline_;
    Outputs& outputs_;
    Session session_;
    KeyLog log_;
    std::int64_t live_from_ns_ = 0;     // frames before it are played unseen
    std::int64_t furthest_ns_ = 0;      // the run so far
    bool live_ = true;
    bool paused_ = false;
    bool step_ = false;
    std::size_t rate_index_ = 2;
    std::optional<std::int64_t> seek_asked_;
    double player_shown_ms_ = -1e9;
    std::vector<double> scene_marks_ns_;  // where the scenes start, in time order
};

}  // namespace dv
