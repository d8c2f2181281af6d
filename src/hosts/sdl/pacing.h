#pragma once
// Keeps virtual time in step with the wall clock: each frame is due when as much
// wall time has passed as virtual time, so the show plays at true speed. When the
// wall clock jumps ahead (window dragged, laptop suspended, a debugger) by more
// than a quarter second, the pacer re-bases on the late frame instead of running
// the show unpaced until it has caught up.
#include <chrono>
#include <cstdint>

namespace dv {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds rebase_after{250};

    // Virtual time 0 stands at wall time `start`.
    explicit Pacer(Clock::time_point start) : base_wall_(start) {}

    // Virtual time `time_ns` stands at wall time `now`, and from there on virtual
    // time runs `rate` times as fast as the wall clock (after a seek, a pause, a
    // change of the playback rate).
    void rebase(std::int64_t time_ns, Clock::time_point now, double rate);

    // The wall time at which the frame at virtual time `time_ns` is due, given the
    // wall clock `now`: in the future means sleep until then, in the past means the
    // frame is late and goes out at once.
    Clock::time_point due(std::int64_t time_ns, Clock::time_point now);

private:
    Clock::time_point base_wall_;
    std::int64_t base_virtual_ns_ = 0;
    double rate_ = 1.0;
};

}  // namespace dv
