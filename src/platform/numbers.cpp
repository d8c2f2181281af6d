#include "platform/numbers.h"

#include <array>
#include <bit>
#include <cmath>

#include "platform/fault.h"

namespace dv {

namespace {

// One angle's sine and cosine. A new table holds the angle 0 in every entry, whose
// sine and cosine are exactly 0 and 1, so that no entry needs a mark for empty.
struct SineCosine {
    std::uint32_t angle_bits = 0;
    Extended sine = 0;
    Extended cosine = 1;
};

constexpr int table_bits = 8;

const SineCosine& sineCosineOf(float angle) {
    thread_local std::array<SineCosine, 1 << table_bits> table{};
    const auto bits = std::bit_cast<std::uint32_t>(angle);
    SineCosine& entry = table[(bits * 0x9E3779B1U) >> (32 - table_bits)];
    if (entry.angle_bits != bits) [[unlikely]] {
        entry.angle_bits = bits;
        entry.sine = std::sin(ext(angle));
        entry.cosine = std::cos(ext(angle));
    }
    return entry;
}

}  // namespace

void overflowFault() { throw PlatformFault(fault::overflow); }

Extended sineOf(float angle) { return sineCosineOf(angle).sine; }

Extended cosineOf(float angle) { return sineCosineOf(angle).cosine; }

}  // namespace dv
