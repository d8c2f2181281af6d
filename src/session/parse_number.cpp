/*
 * Converts times and speeds between text and numbers, and answers text it refuses with nullopt.
 * Times are counted in whole nanoseconds and never pass through floating point, so no decimal is
 * rounded. parseTimeOfDayNs checks the layout itself and leaves the value of the seconds to
 * parseSecondsNs.
 */
#include "session/parse_number.h"

#include <cstdio>

#include "platform/costs.h"

namespace dv {

namespace {

constexpr std::int64_t ns_per_second = 1'000'000'000;

}  // namespace

std::optional<std::int64_t> parseSecondsNs(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Nine whole digits come to less than 10^18 ns, which 64 bits hold, and digits that pass here
    // always parse, so the dereference below has a value. A point needs digits on both sides:
    // "12." and ".5" are refused.
    if (whole.size() > 9 || !allDigits(whole)) return std::nullopt;
    if (point != std::string_view::npos && (fraction.size() > 9 || !allDigits(fraction))) {
        return std::nullopt;
    }
    std::int64_t ns = *parseNumber<std::int64_t>(whole) * ns_per_second;
    // The first decimal weighs 100,000,000 ns: 40.25 is 40,000,000,000 + 200,000,000 + 50,000,000.
    std::int64_t scale = ns_per_second / 10;
    for (const char c : fraction) {
        ns += (c - '0') * scale;
        scale /= 10;
    }
    return ns;
}

std::optional<std::int64_t> parseTimeOfDayNs(std::string_view text) {
    // The length is tested first, since the other tests index characters 2 and 5.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto hours = parseNumber<int>(text.substr(0, 2));
    const auto minutes = parseNumber<int>(text.substr(3, 2));
    const std::string_view seconds = text.substr(6);
    // Two whole digits, then nothing or a fraction.
    if (!allDigits(seconds.substr(0, 2)) || (seconds.size() > 2 && seconds[2] != '.')) {
        return std::nullopt;
    }
    const auto seconds_ns = parseSecondsNs(seconds);
    if (!hours || !minutes || !seconds_ns || *hours > 23 || *minutes > 59 ||
        *seconds_ns >= 60 * ns_per_second) {
        return std::nullopt;
    }
    return (*hours * 3600LL + *minutes * 60LL) * ns_per_second + *seconds_ns;
}

// Expects a time within one day: the hours are not wrapped at 24, and parseTimeOfDayNs refuses any
// above 23.
std::string timeOfDayText(std::int64_t ns) {
    const std::int64_t seconds = ns / ns_per_second;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%09lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(ns % ns_per_second));
    return text;
}

std::optional<double> parseSpeed(std::string_view text) {
    const std::optional<double> speed = parseNumber<double>(text);
    if (!speed || *speed < cost::min_speed || *speed > cost::max_speed) return std::nullopt;
    return speed;
}

std::string speedRule() {
    char text[80];
    // Made from the limits parseSpeed tests, so that the message and the check agree.
    std::snprintf(text, sizeof text, "a number from %g to %g", cost::min_speed, cost::max_speed);
    return text;
}

}  // namespace dv
