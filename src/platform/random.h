#pragma once
// The show's random source: a SplitMix64 generator (a 64-bit counter stepped by the
// golden-ratio constant and passed through a bit mixer) whose top 24 bits give a
// single in [0, 1) in steps of 2^-24. seedRandom's value seeds it through its bit
// pattern, so that every distinct single gives its own sequence.
#include <cstdint>

namespace dv {

class RandomSource {
public:
    void seed(std::uint32_t seed) { state_ = seed; }
    float unit() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // 24 bits fit a single exactly, and so does their product with 2^-24.
        return static_cast<float>(z >> 40) * 0x1p-24f;
    }

    // The seed that seedRandom(value) uses.
    static std::uint32_t seedOf(float value);

private:
    std::uint64_t state_ = 0;
};

}  // namespace dv
