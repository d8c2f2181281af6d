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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if _LIBCPP_VERSION < 14000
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
    // strto* skips leading blanks and takes a "+" and hexadecimal forms, which
    // from_chars does not.
    if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n') {
        return {first, errc::invalid_argument};
    }
    char buffer[128];
    const size_t length = std::min(static_cast<size_t>(last - first), sizeof buffer - 1);
    std::memcpy(buffer, first, length);
    buffer[length] = '\0';
    char* end = nullptr;
    errno = 0;
    Real parsed{};
    if constexpr (is_same_v<Real, float>) parsed = std::strtof(buffer, &end);
    else parsed = std::strtod(buffer, &end);
    if (end == buffer) return {first, errc::invalid_argument};
    const char* stop = first + (end - buffer);
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = parsed;
    return {stop, errc{}};
}

}  // namespace std
#endif

#endif
