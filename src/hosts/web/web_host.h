#pragma once
// The web page's host: draws each presented frame on the page's canvas, yields
// to the browser at every frame (Asyncify) and paces virtual time to the page's
// clock, delivers the keys that are due, schedules the speaker's tones in
// WebAudio and hands each frame to the run's outputs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/capture.h"
#include "platform/host.h"
#include "session/timed_key.h"

namespace dv {

class WebHost : public Host {
public:
    // `await_start`: hold the first frame until the page's start gesture.
    // `timeline`: keys to press at their virtual times, besides the page's own.
    WebHost(bool await_start, KeySchedule timeline, Outputs& outputs);

    void presentFrame(const Frame& frame, MachinePort& machine) override;

private:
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
};

}  // namespace dv
