/*
 * Turns virtual times into wall-clock deadlines, counted from a base pair of times that rebase
 * sets and due moves when a frame is too late.
 */
#include "hosts/sdl/pacing.h"

namespace dv {

Pacer::Clock::time_point Pacer::due(std::int64_t time_ns, Clock::time_point now) {
    // At rate 2, a frame 1 s past the base is due after 0.5 s.
    const auto virtual_ns = static_cast<double>(time_ns - base_virtual_ns_) / rate_;
    const Clock::time_point due_at =
        base_wall_ + std::chrono::nanoseconds(static_cast<std::int64_t>(virtual_ns));
    if (now - due_at <= rebase_after) return due_at;
    base_wall_ = now;
    base_virtual_ns_ = time_ns;
    return now;
}

void Pacer::rebase(std::int64_t time_ns, Clock::time_point now, double rate) {
    base_wall_ = now;
    base_virtual_ns_ = time_ns;
    rate_ = rate;
}

}  // namespace dv
