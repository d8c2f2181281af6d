#pragma once
// The web page's host: draws each presented frame on the page's canvas, yields
// to the browser at every frame (Asyncify) and paces virtual time to the page's
// clock, delivers the keys that are due and schedules the speaker's tones in
// WebAudio. The page writes no files, so its frames go to no outputs. The
// page's player controls (pause, seeks, frame steps, the rate, the session
// link) act on the time control as the window's do: a seek throws HostSeek for
// the run to be played again, unseen up to its target in slices that give the
// browser a turn at least every 45 ms.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/web/page_ahead.h"
#include "session/key_log.h"
#include "session/seeking_host.h"
#include "session/session.h"
#include "session/time_control.h"
#include "session/timed_key.h"

namespace dv {

class WebHost final : public SeekingHost {
public:
    // `await_start`: hold the first frame until the page's start gesture.
    // `timeline`: keys to press at their virtual times, besides the page's own.
    // `session`: the run's start time, seed and speed, for the session link.
    WebHost(bool await_start, KeySchedule timeline, Session session);

    void presentFrame(const Frame& frame, MachinePort& machine) override;

    void beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered) override;
    std::vector<TimedKey> branchKeys() const override { return control_.branchKeys(); }
    void markScene(std::int64_t time_ns) override { control_.markScene(time_ns); }
    const KeyLog& shownLog() const override { return control_.shownLog(); }
    void tourWith(const Tour* tour) override { control_.tourWith(tour); }

    // A run played ahead in the page's idle time: it plays some minutes past the
    // run so far, and makes the previews of the seek slider.
    void playAhead(PageAhead& ahead) { ahead_ = &ahead; }

private:
    // The steps that never yield are kept out of line: presentFrame is on the
    // stack when the page yields, and what is inlined into it Asyncify
    // instruments too (a larger module).
    [[gnu::noinline]] void goLive(const Frame& frame, const MachinePort& machine);
    void takeSlice(const Frame& frame);
    [[gnu::noinline]] void rebase(const Frame& frame);
    [[gnu::noinline]] void takeControls(const Frame& frame);
    void holdWhilePaused(const Frame& frame);
    [[gnu::noinline]] void showPlayer(const Frame& frame, bool now);
    [[gnu::noinline]] void showStatus(const MachinePort& machine);
    [[gnu::noinline]] void draw(const Frame& frame);
    void pace(const Frame& frame);
    void yieldToBrowser(bool play_ahead);
    [[gnu::noinline]] bool workAhead(double budget_ms);
    [[gnu::noinline]] void scheduleTones(const MachinePort& machine, const Frame& frame);
    [[gnu::noinline]] void deliverKeys(const Frame& frame, MachinePort& machine);

    std::vector<std::uint32_t> rgba_;   // 640 x 480 canvas pixels, R G B A in memory order
    bool await_start_ = false;
    bool started_ = false;
    bool halted_shown_ = false;
    bool stopped_shown_ = false;
    double base_wall_ms_ = 0;           // the page's clock at virtual time base_virtual_ns_
    double base_virtual_ns_ = 0;
    double last_yield_ms_ = 0;          // when the browser last had a turn
    std::size_t tones_scheduled_ = 0;   // the speaker's tones already handed to the page
    std::int64_t unseen_frames_ = 0;
    Session session_;
    TimeControl control_;
    double player_shown_ms_ = -1e9;
    std::vector<double> scene_marks_ns_;  // the time control's, as the page's numbers
    PageAhead* ahead_ = nullptr;
};

}  // namespace dv
