#include "platform/speaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dv {

namespace {

constexpr std::int64_t rate_hz = Synthesiser::sample_rate_hz;
constexpr std::int64_t nyquist_hz = rate_hz / 2;
// Half of full scale; the ringing at a band-limited edge peaks some 18% higher.
constexpr double amplitude = 0.5 * 32767.0;

// One period of a sine in 48000 steps. A tone's frequency is a whole number of
// hertz, so every harmonic of every tone lands exactly on an entry of this table.
const std::array<double, rate_hz>& sineTable() {
    static const auto table = [] {
        std::array<double, rate_hz> values{};
        for (std::int64_t i = 0; i < rate_hz; ++i) {
            values[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / rate_hz);
        }
        return values;
    }();
    return table;
}

// The square wave as the sum of its odd harmonics below the Nyquist frequency,
// (4 / pi) * sum sin(k * phase) / k, so that nothing folds back as an alias.
// `step` is the sample's phase in 48000ths of a period.
std::int16_t squareSample(int frequency_hz, std::int64_t step) {
    const auto& sine = sineTable();
    const std::int64_t twice = (2 * step) % rate_hz;
    std::int64_t index = step;
    double sum = 0.0;
    for (std::int64_t k = 1; k * frequency_hz < nyquist_hz; k += 2) {
        sum += sine[index] / static_cast<double>(k);
        index += twice;
        if (index >= rate_hz) index -= rate_hz;
    }
    return static_cast<std::int16_t>(std::lrint(amplitude * 4.0 / std::numbers::pi * sum));
}

}  // namespace

std::int64_t Synthesiser::firstSampleAt(std::int64_t time_ns) {
    const auto scaled = static_cast<__int128>(time_ns) * rate_hz;
    return static_cast<std::int64_t>((scaled + 999'999'999) / 1'000'000'000);
}

void Speaker::start(const Tone& tone) {
    tones_.push_back(tone);
    busy_until_ns_ = tone.start_ns + tone.duration_ns;
}

void Synthesiser::render(std::int64_t first_sample, std::span<std::int16_t> out) const {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    const std::int64_t end_sample = first_sample + static_cast<std::int64_t>(out.size());
    const auto& tones = speaker_->tones();
    // Tones follow one another without overlap, so they are sorted by their ends too:
    // skip those that end before the first sample.
    auto tone = std::partition_point(tones.begin(), tones.end(), [&](const Tone& t) {
        return firstSampleAt(t.start_ns + t.duration_ns) <= first_sample;
    });
    for (; tone != tones.end(); ++tone) {
        const std::int64_t tone_first = firstSampleAt(tone->start_ns);
        if (tone_first >= end_sample) break;
        if (tone->frequency_hz <= 0) continue;
        const std::int64_t tone_end = firstSampleAt(tone->start_ns + tone->duration_ns);
        const std::int64_t from = std::max(first_sample, tone_first);
        const std::int64_t to = std::min(end_sample, tone_end);
        for (std::int64_t n = from; n < to; ++n) {
            // The phase counts from the tone's first sample, exactly, in 48000ths.
            const std::int64_t step = (tone->frequency_hz * (n - tone_first)) % rate_hz;
            out[n - first_sample] = squareSample(tone->frequency_hz, step);
        }
    }
}

}  // namespace dv
