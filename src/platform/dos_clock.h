#pragma once
// The DOS time-of-day clock: a counter that the timer chip advances
// 1193182 / 65536 (about 18.2065) times a second and that falls back to 0 after
// 1573040 ticks, at midnight. The show reads it as seconds since midnight.
#include <cstdint>

namespace dv {

namespace dos_clock {
inline constexpr std::int64_t timer_hz = 1193182;   // the timer chip's input clock
inline constexpr std::int64_t timer_divisor = 65536;
inline constexpr std::int64_t ticks_per_day = 1573040;
inline constexpr std::int64_t ns_per_day = 86'400'000'000'000;

// Ticks counted up to `time_ns` of a clock that started at midnight, wrapped to the day.
std::int64_t ticksAt(std::int64_t time_ns);
// The seconds-since-midnight reading for a tick count, rounded once to a single.
float secondsOfTicks(std::int64_t ticks);
// The length of `ticks` clock ticks in nanoseconds, rounded to the nearest.
std::int64_t ticksToNs(long double ticks);
}  // namespace dos_clock

class DosClock {
public:
    // `start_time_of_day_ns`: where the clock stands when virtual time is 0.
    explicit DosClock(std::int64_t start_time_of_day_ns)
        : start_time_of_day_ns_(start_time_of_day_ns) {}

    // The reading at `now_ns`. Busy-wait loops read the clock many times a tick: the
    // last reading is kept with the times it holds for.
    float seconds(std::int64_t now_ns) const {
        if (now_ns < reading_from_ns_ || now_ns >= reading_until_ns_) [[unlikely]] read(now_ns);
        return reading_seconds_;
    }

private:
    void read(std::int64_t now_ns) const;

    std::int64_t start_time_of_day_ns_ = 0;
    // The last reading and the virtual times [from, until) of its tick.
    mutable std::int64_t reading_from_ns_ = 0;
    mutable std::int64_t reading_until_ns_ = 0;
    mutable float reading_seconds_ = 0;
};

}  // namespace dv
