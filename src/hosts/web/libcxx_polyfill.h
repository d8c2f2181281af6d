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
#include <iterator>
#include <type_traits>
#include <utility>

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

#if _LIBCPP_VERSION < 15000
#include <ranges>

namespace std::ranges {

// iota_view over whole numbers, random access, with the bound past the end.
template <class Whole>
class polyfill_iota_view {
public:
    class iterator {
    public:
        using iterator_category = random_access_iterator_tag;
        using value_type = Whole;
        using difference_type = ptrdiff_t;
        using pointer = void;
        using reference = Whole;

        iterator() = default;
        constexpr explicit iterator(Whole value) : value_(value) {}
        constexpr Whole operator*() const { return value_; }
        constexpr Whole operator[](difference_type n) const { return static_cast<Whole>(value_ + n); }
        constexpr iterator& operator++() { ++value_; return *this; }
        constexpr iterator operator++(int) { iterator before = *this; ++value_; return before; }
        constexpr iterator& operator--() { --value_; return *this; }
        constexpr iterator operator--(int) { iterator before = *this; --value_; return before; }
        constexpr iterator& operator+=(difference_type n) { value_ = static_cast<Whole>(value_ + n); return *this; }
        constexpr iterator& operator-=(difference_type n) { value_ = static_cast<Whole>(value_ - n); return *this; }
        friend constexpr iterator operator+(iterator it, difference_type n) { return it += n; }
        friend constexpr iterator operator+(difference_type n, iterator it) { return it += n; }
        friend constexpr iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend constexpr difference_type operator-(iterator a, iterator b) { return static_cast<difference_type>(a.value_) - b.value_; }
        friend constexpr bool operator==(iterator a, iterator b) { return a.value_ == b.value_; }
        friend constexpr auto operator<=>(iterator a, iterator b) { return a.value_ <=> b.value_; }

    private:
        Whole value_{};
    };

    constexpr polyfill_iota_view(Whole first, Whole bound) : first_(first), bound_(bound) {}
    constexpr iterator begin() const { return iterator(first_); }
    constexpr iterator end() const { return iterator(bound_); }

private:
    Whole first_;
    Whole bound_;
};

template <class Range>
void sort(Range&& range) {
    std::sort(std::begin(range), std::end(range));
}

template <class Range>
auto unique(Range&& range) {
    const auto kept_end = std::unique(std::begin(range), std::end(range));
    return subrange(kept_end, std::end(range));
}

template <class Range, class Predicate>
auto partition_point(Range&& range, Predicate predicate) {
    return std::partition_point(std::begin(range), std::end(range), predicate);
}

}  // namespace std::ranges

namespace std::views {
template <class Whole>
constexpr ranges::polyfill_iota_view<Whole> iota(Whole first, Whole bound) {
    return {first, bound};
}
}  // namespace std::views
#endif

#endif
