#pragma once
// Numbers in the texts the player reads (options, the config file, session
// files, the page's address), in one grammar: decimal digits, and for a number
// that may have a fraction, a point and more digits. No sign, no space, no
// exponent; the whole text must be the number. A refusal states the rule.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace dv {

// The rules as a refusal states them.
inline constexpr const char* whole_number_rule = "digits only";
inline constexpr const char* decimal_rule = "digits, with a fraction after a point: 2, 0.25";
inline constexpr const char* seconds_rule =
    "digits, with at most nine decimals after a point: 12, 0.5";
inline constexpr const char* time_of_day_rule =
    "a time of day HH:MM:SS or HH:MM:SS.fffffffff, from 00:00:00 to 23:59:59.999999999";

// Whether `text` is one or more digits.
constexpr bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The number all of `text` spells in the grammar above; none for any other text
// or a number beyond the type's range.
template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
    if constexpr (std::is_floating_point_v<Number>) {
        const std::size_t point = text.find('.');
        if (!allDigits(text.substr(0, point)) ||
            (point != std::string_view::npos && !allDigits(text.substr(point + 1)))) {
            return std::nullopt;
        }
    } else if (!allDigits(text)) {
        return std::nullopt;
    }
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Seconds as exact nanoseconds ("12", "0.5", "40.25"): at most nine decimals and
// nine whole digits.
std::optional<std::int64_t> parseSecondsNs(std::string_view text);

// A time of day, HH:MM:SS with an optional fraction of up to nine digits, as
// nanoseconds since midnight.
std::optional<std::int64_t> parseTimeOfDayNs(std::string_view text);
// The text parseTimeOfDayNs reads back: HH:MM:SS.fffffffff.
std::string timeOfDayText(std::int64_t ns);

// The machine's speed, a decimal within the range the machine runs at.
std::optional<double> parseSpeed(std::string_view text);
// "a number from 0.01 to 100".
std::string speedRule();

}  // namespace dv
