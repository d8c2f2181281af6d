#pragma once
// What each platform operation costs in virtual time on the period machine we
// emulate, in one place. A call costs a fixed amount plus an amount per pixel it
// writes: pixels written one at a time (points, and the pixels of lines, ellipses
// and arcs) cost more than pixels written in horizontal runs (boxes, fills, block
// pastes, text cells), since the VGA's planar writes set eight pixels of a run at
// once. The reads that busy-wait loops make (readKey, clockSeconds, randomUnit)
// cost a little too, so that such a loop moves time forward.
//
// The first values put a saucer-scene pass (600 small calls of about 5 scattered
// pixels) near 1/30 s and the night scene's first drawing (50 faces of about 155
// calls and 6000 scattered pixels) near 1.2 s. docs/machine.md keeps the reasoning.
#include <cmath>
#include <cstdint>

namespace dv {

namespace cost {
// Base costs at --speed 1, in microseconds.
inline constexpr double call_us = 35.0;               // any operation: argument handling, set-up
inline constexpr double scattered_pixel_us = 3.0;     // one read-modify-write of one pixel
inline constexpr double run_pixel_us = 0.125;         // a planar write covers 8 pixels of a run
inline constexpr double read_key_us = 20.0;           // keyboard buffer query
inline constexpr double clock_read_us = 20.0;         // the DOS time-of-day query
inline constexpr double random_draw_us = 20.0;        // one step of the software generator

// The range --speed accepts: beyond it a busy-wait loop would either crawl or make
// so little progress per call that waiting 3 s takes millions of calls.
inline constexpr double min_speed = 0.01;
inline constexpr double max_speed = 100.0;
}  // namespace cost

// The costs scaled for a machine `speed` times as fast as the base one, in
// picoseconds so that fast speeds keep their precision.
struct Costs {
    std::int64_t call_ps = 0;
    std::int64_t scattered_pixel_ps = 0;
    std::int64_t run_pixel_ps = 0;
    std::int64_t read_key_ps = 0;
    std::int64_t clock_read_ps = 0;
    std::int64_t random_draw_ps = 0;

    static Costs forSpeed(double speed) {
        const auto scaled = [speed](double us) {
            return static_cast<std::int64_t>(std::llround(us * 1e6 / speed));
        };
        return {scaled(cost::call_us),       scaled(cost::scattered_pixel_us),
                scaled(cost::run_pixel_us),  scaled(cost::read_key_us),
                scaled(cost::clock_read_us), scaled(cost::random_draw_us)};
    }
};

}  // namespace dv
