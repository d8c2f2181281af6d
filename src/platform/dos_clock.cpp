#include "platform/dos_clock.h"

#include <cmath>

namespace dv {

namespace {

constexpr __int128 tick_ns_times_hz = static_cast<__int128>(dos_clock::timer_divisor) * 1'000'000'000;

// The ticks counted since the start day's midnight, not wrapped; exact in 128-bit
// integers.
std::int64_t countedAt(std::int64_t time_ns) {
    return static_cast<std::int64_t>(static_cast<__int128>(time_ns) * dos_clock::timer_hz /
                                     tick_ns_times_hz);
}

// The first nanosecond at which `counted` ticks have been counted.
std::int64_t countedFromNs(std::int64_t counted) {
    return static_cast<std::int64_t>(
        (static_cast<__int128>(counted) * tick_ns_times_hz + dos_clock::timer_hz - 1) /
        dos_clock::timer_hz);
}

}  // namespace

void DosClock::read(std::int64_t now_ns) const {
    const std::int64_t counted = countedAt(start_time_of_day_ns_ + now_ns);
    reading_from_ns_ = countedFromNs(counted) - start_time_of_day_ns_;
    reading_until_ns_ = countedFromNs(counted + 1) - start_time_of_day_ns_;
    reading_seconds_ = dos_clock::secondsOfTicks(counted % dos_clock::ticks_per_day);
}

namespace dos_clock {

// The counter is a continuous count since the start day's midnight, wrapped at the
// day's tick count.
std::int64_t ticksAt(std::int64_t time_ns) { return countedAt(time_ns) % ticks_per_day; }

float secondsOfTicks(std::int64_t ticks) {
    return static_cast<float>(static_cast<long double>(ticks) * timer_divisor / timer_hz);
}

std::int64_t ticksToNs(long double ticks) {
    return std::llround(ticks * timer_divisor * 1'000'000'000.0L / timer_hz);
}

}  // namespace dos_clock

}  // namespace dv
