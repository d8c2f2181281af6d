#include "platform/random.h"

#include <bit>

namespace dv {

float RandomSource::unit() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // 24 bits fit a single exactly, and so does their product with 2^-24.
    return static_cast<float>(z >> 40) * 0x1p-24f;
}

std::uint32_t RandomSource::seedOf(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace dv
