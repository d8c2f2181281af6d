#include "platform/shortest_decimal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace dv {

namespace {

constexpr std::uint64_t powers_of_ten[] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000,
    10'000'000'000, 100'000'000'000,
};

// The 4 digits of each number below 10000, zero-padded, the first in the lowest byte.
// Filled when the program starts rather than written into it: 40 KB the web page
// would otherwise download.
struct FourDigits {
    std::uint32_t text[10'000];
    FourDigits() {
        for (std::uint32_t i = 0; i < 10'000; ++i) {
            text[i] = (i / 1000 + '0') | (i / 100 % 10 + '0') << 8 | (i / 10 % 10 + '0') << 16 |
                      (i % 10 + '0') << 24;
        }
    }
};
const FourDigits four_digits;

// The 8 decimal digits of `value` (below 10^8) as characters in one word, the
// first in its lowest byte.
std::uint64_t eightDigits(std::uint64_t value) {
    const auto high = static_cast<std::uint32_t>(value / 10'000);
    const auto low = static_cast<std::uint32_t>(value % 10'000);
    return four_digits.text[high] | std::uint64_t{four_digits.text[low]} << 32;
}

// The 16 digits of a value below 10^9, zero-padded, the first in the lowest byte.
using Digits16 = unsigned __int128;
Digits16 sixteenDigits(std::uint64_t value) {
    const std::uint64_t ninth = '0' + value / 100'000'000;  // from the right
    return Digits16{eightDigits(value % 100'000'000)} << 64 | ninth << 56 | 0x30'3030'3030'3030;
}

// Writes a whole number below 10000; may write 4 characters.
char* writeSmallWhole(char* at, std::uint32_t value) {
    const int count = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
    const std::uint32_t text = four_digits.text[value] >> (8 * (4 - count));
    std::memcpy(at, &text, sizeof text);
    return at + count;
}

// Stores 16 characters at `at`: the digits from number `first` on, then zeros.
void storeDigits(char* at, Digits16 text, int first) {
    const Digits16 shifted = text >> (8 * first);
    std::memcpy(at, &shifted, sizeof shifted);
}

// The number of decimal digits of `value` (below 10^11).
int digitCount(std::uint64_t value) {
    const int guess = (64 - std::countl_zero(value | 1)) * 1233 >> 12;  // log10 of a power of 2
    return guess + (value >= powers_of_ten[guess] ? 1 : 0);
}

constexpr std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// How many fraction digits make decimal steps finer than a third of 2^-s: at
// that many, the interval of decimals that read back to a single whose spacing
// is 2^(2-s) holds the nearest one for certain (it reaches 2^(1-s) either side).
struct FirstFractionDigits {
    int digits[36];
    constexpr FirstFractionDigits() : digits{} {
        for (int s = 0; s < 36; ++s) {
            int f = 0;
            while (3 * powers_of_ten[f] <= (std::uint64_t{1} << s)) ++f;
            digits[s] = f;
        }
    }
};
constexpr FirstFractionDigits first_fraction_digits;

constexpr double double_powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};

// The nearest whole number, ties to even (for values below 2^52).
double nearestWhole(double value) {
    constexpr double shift = 0x1p52;
    return (value + shift) - shift;
}

// The shortest fixed decimal of a positive single from 0.001 up to 2^23 that is
// not a whole number and reads back to it, nearest among equals, as to_chars
// picks it (in that range fixed notation is never longer than the exponent form);
// nullptr for the powers of 2 below 1, the bottoms of binades, whose intervals are
// lopsided. All in doubles, exactly: the single times 10^11 or less, and the ends
// of its interval, fit in 53 bits.
char* fractionDecimal(char* at, std::uint32_t bits) {
    const std::uint32_t m = (bits & 0x7f'ffff) | 0x80'0000;
    const int e = static_cast<int>(bits >> 23) - 150;  // value = m * 2^e, e in [-33, -1]
    if (m == 0x80'0000) return nullptr;
    // The decimals that read back to the value lie within half its spacing of it,
    // the ends included when m is even (ties go to the even neighbour).
    const double value = static_cast<double>(std::bit_cast<float>(bits));
    const auto half_spacing = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + e - 1) << 52);
    const double low = value - half_spacing, high = value + half_spacing;
    const bool ends_included = (m & 1) == 0;
    const auto reads_back = [&](double n, int digits) {
        const double scale = double_powers_of_ten[digits];
        const double low_scaled = low * scale, high_scaled = high * scale;
        return ((low_scaled < n) & (n < high_scaled)) |
               (ends_included & (low_scaled <= n) & (n <= high_scaled));
    };
    // At `first` digits the nearest decimal reads back; at one fewer it does for
    // about every other single, so that one is weighed without a branch; at two
    // fewer seldom (a short decimal), and then perhaps at fewer still.
    const int first = first_fraction_digits.digits[2 - e];
    const double at_first = nearestWhole(value * double_powers_of_ten[first]);
    const double one_fewer = nearestWhole(value * double_powers_of_ten[first - 1]);
    const bool fewer = reads_back(one_fewer, first - 1);
    double nearest = fewer ? one_fewer : at_first;
    int digits = first - (fewer ? 1 : 0);
    for (int shorter = first - 2; shorter >= 0; --shorter) {
        const double candidate = nearestWhole(value * double_powers_of_ten[shorter]);
        if (!reads_back(candidate, shorter)) break;
        nearest = candidate;
        digits = shorter;
    }
    const auto n = static_cast<std::uint64_t>(nearest);
    if (digits == 0 && n >= 10'000) return nullptr;
    // n's digits with the point `digits` from the right (a 0 before it below 1).
    const int count = digitCount(n);
    const Digits16 text = sixteenDigits(n);
    if (digits == 0) {
        storeDigits(at, text, 16 - count);
        return at + count;
    }
    const int shown = std::max(count, digits + 1);
    const int whole_count = shown - digits;
    storeDigits(at, text, 16 - shown);
    at[whole_count] = '.';
    storeDigits(at + whole_count + 1, text, 16 - digits);
    return at + shown + 1;
}

// A single's shortest form: whole numbers below 10000 from the table, others
// from 0.001 up to 2^23 by `fraction` (given the magnitude's bits; nullptr
// leaves the value to to_chars), the rest by to_chars.
template <class Fraction>
char* writeSingle(char* at, float value, Fraction fraction) {
    const std::uint32_t bits = bitsOf(value);
    const std::uint32_t magnitude = bits & 0x7fff'ffff;
    if (magnitude >= bitsOf(0.001f) && magnitude < bitsOf(8388608.0f)) {
        *at = '-';
        char* const digits = at + (bits >> 31);
        const std::uint32_t m = (magnitude & 0x7f'ffff) | 0x80'0000;
        const int e = static_cast<int>(magnitude >> 23) - 150;  // value = m * 2^e, e in [-33, -1]
        if (e >= -23 && (m & ((std::uint32_t{1} << -e) - 1)) == 0) {
            if (const std::uint32_t whole = m >> -e; whole < 10'000) return writeSmallWhole(digits, whole);
        } else if (char* const end = fraction(digits, magnitude)) {
            return end;
        }
    } else if (bits == 0) {
        *at = '0';
        return at + 1;
    }
    return std::to_chars(at, at + number_room, value).ptr;
}

}  // namespace

char* writeNumber(char* at, float value) { return writeSingle(at, value, fractionDecimal); }

char* NumberWriter::write(char* at, float value) {
    return writeSingle(at, value, [this](char* digits, std::uint32_t bits) -> char* {
        Text& known = recent_[(bits * 0x9e37'79b1u) >> (32 - recent_bits)];
        if (known.bits == bits) {
            std::memcpy(digits, known.text, sizeof known.text);
            return digits + known.size;
        }
        char* const end = fractionDecimal(digits, bits);
        if (end == nullptr) return nullptr;
        known.bits = bits;
        known.size = static_cast<std::uint32_t>(end - digits);
        std::memcpy(known.text, digits, sizeof known.text);
        return end;
    });
}

char* writeWhole(char* at, std::int32_t value) { return std::to_chars(at, at + number_room, value).ptr; }

char* writeSeconds(char* at, std::int64_t time_ns) {
    // From 1 s to 10000 s the shortest form of time_ns / 1e9 is its fixed decimal:
    // the double holds 15 significant digits exactly, so no shorter decimal reads
    // back the same, and the exponent form is longer.
    constexpr std::int64_t ns_per_s = 1'000'000'000;
    if (time_ns >= ns_per_s && time_ns < 10'000 * ns_per_s) {
        const auto whole = static_cast<std::uint32_t>(time_ns / ns_per_s);
        const auto fraction = static_cast<std::uint32_t>(time_ns % ns_per_s);
        at = writeSmallWhole(at, whole);
        if (fraction == 0) return at;
        // The point and nine digits, less the zeros at their end.
        const std::uint64_t last_eight = eightDigits(fraction % 100'000'000);
        at[0] = '.';
        at[1] = static_cast<char>('0' + fraction / 100'000'000);
        std::memcpy(at + 2, &last_eight, sizeof last_eight);
        const std::uint64_t nonzero = last_eight ^ 0x3030'3030'3030'3030;
        return at + 10 - (nonzero == 0 ? 8 : std::countl_zero(nonzero) / 8);
    }
    return std::to_chars(at, at + seconds_room, static_cast<double>(time_ns) / 1e9).ptr;
}

void appendNumber(std::string& out, float value) {
    char text[number_room];
    out.append(text, writeNumber(text, value));
}

void appendSeconds(std::string& out, std::int64_t time_ns) {
    char text[seconds_room];
    out.append(text, writeSeconds(text, time_ns));
}

}  // namespace dv
