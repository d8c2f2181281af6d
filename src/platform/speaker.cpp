// Placeholder speaker until the synthesiser is built.
#include "platform/speaker.h"

#include <algorithm>

namespace dv {

void Speaker::start(const Tone& tone) {
    tones_.push_back(tone);
    busy_until_ns_ = tone.start_ns + tone.duration_ns;
}

void Synthesiser::render(std::int64_t, std::span<std::int16_t> out) const {
    std::fill(out.begin(), out.end(), std::int16_t{0});
}

}  // namespace dv
