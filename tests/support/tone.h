#pragma once
// One second of the speaker sounding a single tone, as the synthesiser renders it.
#include <cstdint>
#include <vector>

#include "platform/speaker.h"

namespace dv::test {

inline std::vector<std::int16_t> secondOfTone(int frequency_hz) {
    Speaker speaker;
    speaker.start({0, 1'000'000'000, frequency_hz});
    std::vector<std::int16_t> out(Synthesiser::sample_rate_hz);
    Synthesiser(speaker).render(0, out);
    return out;
}

}  // namespace dv::test
