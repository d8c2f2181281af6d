#pragma once
// The parts of the C++20 standard library that the show and the platform use and
// that the libc++ of Debian's emscripten (3.1.6, libc++ 13) does not have yet.
// The web build includes this header ahead of every source file (see
// CMakeLists.txt), so the shared code stays plain C++20. Each piece steps aside
// when the library has its own.
#include <__config>

#if defined(_LIBCPP_VERSION)

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if _LIBCPP_VERSION < 14000
// A decimal number read by the browser, whose reader rounds correctly
// (hosts/web/page_bridge.cpp): the C library's strtod, in long double, would
// take a tenth of the module.
extern "C" double dv_read_decimal(const char* text, int length);

namespace std {

// std::bit_cast: the compiler has it as a builtin.
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

// Floating-point to_chars / from_chars for float and double (general format).
// to_chars writes the shortest "%g" form that reads back as the same value.
template <class Real>
    requires(is_same_v<Real, float> || is_same_v<Real, double>)
to_chars_result to_chars(char* first, char* last, Real value) {
    char buffer[64];
    int length = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        length = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        Real back{};
        if constexpr (is_same_v<Real, float>) back = std::strtof(buffer, nullptr);
        else back = std::strtod(buffer, nullptr);
        if (back == value || value != value) break;
    }
    if (length > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buffer, static_cast<size_t>(length));
    return {first + length, errc{}};
}

template <class Real>
    requires(is_same_v<Real, float> || is_same_v<Real, double>)
from_chars_result from_chars(const char* first, const char* last, Real& value) {
    // The number from_chars's general format allows at `first`: digits with a
    // fraction and an exponent, each optional but the digits.
    const char* at = first;
    const auto digits = [&] {
        const char* const start = at;
        while (at != last && *at >= '0' && *at <= '9') ++at;
        return at - start;
    };
    if (at != last && *at == '-') ++at;
    auto mantissa_digits = digits();
    if (at != last && *at == '.') {
        ++at;
        mantissa_digits += digits();
    }
    if (mantissa_digits == 0) return {first, errc::invalid_argument};
    if (at != last && (*at == 'e' || *at == 'E')) {
        const char* const exponent = at++;
        if (at != last && (*at == '+' || *at == '-')) ++at;
        if (digits() == 0) at = exponent;
    }
    Real parsed{};
    if constexpr (is_same_v<Real, float>) {
        // A float is read by the C library, rounded once (only the replay
        // script, which the page leaves out, reads floats).
        char buffer[128];
        const size_t length = std::min(static_cast<size_t>(at - first), sizeof buffer - 1);
        std::memcpy(buffer, first, length);
        buffer[length] = '\0';
        parsed = std::strtof(buffer, nullptr);
    } else {
        parsed = dv_read_decimal(first, static_cast<int>(at - first));
    }
    if (parsed == HUGE_VAL || parsed == -HUGE_VAL) return {at, errc::result_out_of_range};
    value = parsed;
    return {at, errc{}};
}

}  // namespace std
#endif

#endif
