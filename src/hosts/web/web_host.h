#pragma once
// The web page's host: draws each presented frame on the page's canvas, yields
// to the browser at every frame (Asyncify) and paces virtual time to the page's
// clock, delivers the keys that are due, and schedules the speaker's tones in
// WebAudio.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cli/options.h"
#include "platform/host.h"

namespace dv {

class WebHost : public Host {
public:
    // `await_start`: hold the first frame until the page's start gesture.
    // `timeline`: keys to press at their virtual times, besides the page's own.
    WebHost(bool await_start, std::vector<TimedKey> timeline);

    void presentFrame(const Frame& frame, Machine& machine) override;

private:
    void draw(const Frame& frame);
    void pace(const Frame& frame);
    void yieldToBrowser();
    void scheduleTones(const Machine& machine, const Frame& frame);
    void deliverKeys(const Frame& frame, Machine& machine);

    std::vector<std::uint32_t> rgba_;   // 640 x 480 canvas pixels, R G B A in memory order
    bool await_start_ = false;
    bool started_ = false;
    bool halted_shown_ = false;
    double base_wall_ms_ = 0;           // the page's clock at virtual time base_virtual_ns_
    double base_virtual_ns_ = 0;
    double last_yield_ms_ = 0;          // when the browser last had a turn
    std::size_t tones_scheduled_ = 0;   // the speaker's tones already handed to the page
    std::vector<TimedKey> timeline_;
    std::size_t timeline_next_ = 0;
};

}  // namespace dv
