#include "platform/dos_clock.h"

#include <cmath>

namespace dv::dos_clock {

std::int64_t ticksAt(std::int64_t time_ns) {
    // The counter is a continuous count since the start day's midnight, wrapped at
    // the day's tick count; exact in 128-bit integers.
    const auto counted = static_cast<__int128>(time_ns) * timer_hz /
                         (static_cast<__int128>(timer_divisor) * 1'000'000'000);
    return static_cast<std::int64_t>(counted % ticks_per_day);
}

float secondsOfTicks(std::int64_t ticks) {
    return static_cast<float>(static_cast<long double>(ticks) * timer_divisor / timer_hz);
}

std::int64_t ticksToNs(long double ticks) {
    return std::llround(ticks * timer_divisor * 1'000'000'000.0L / timer_hz);
}

}  // namespace dv::dos_clock
