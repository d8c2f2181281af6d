// The speaker's voicing: `raw` is the synthesiser's square wave sample for
// sample; `cone` takes the lows and the highs off as a small speaker in a case
// does, never louder than a full-scale sine, the same however the sound is cut
// into chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/speaker.h"
#include "support/tone.h"
#include "platform/speaker_voice.h"

namespace dv {
namespace {

constexpr int rate = Synthesiser::sample_rate_hz;

// A second of one tone, voiced in chunks of one frame (800 samples), as the
// recordings do.
std::vector<std::int16_t> voiced(int frequency_hz, SoundSettings settings, std::size_t chunk = 800) {
    Speaker speaker;
    speaker.start({0, 1'000'000'000, frequency_hz});
    std::vector<std::int16_t> samples(rate);
    SpeakerVoice voice(settings);
    for (std::size_t at = 0; at < samples.size(); at += chunk) {
        voice.render(speaker, static_cast<std::int64_t>(at),
                     std::span(samples).subspan(at, std::min(chunk, samples.size() - at)));
    }
    return samples;
}

// The amplitude of one frequency over the second half of a second of samples
// (2 Hz bins), after the filters have settled.
double amplitudeAt(const std::vector<std::int16_t>& samples, int frequency_hz) {
    double re = 0;
    double im = 0;
    for (std::size_t n = samples.size() / 2; n < samples.size(); ++n) {
        const double angle = 2 * std::numbers::pi * frequency_hz * static_cast<double>(n) / rate;
        re += samples[n] * std::cos(angle);
        im += samples[n] * std::sin(angle);
    }
    return 4 * std::hypot(re, im) / static_cast<double>(samples.size());
}

double decibels(double ratio) { return 20 * std::log10(ratio); }

TEST(SpeakerVoice, RawIsTheSynthesisersSquareWaveSampleForSample) {
    const std::vector<std::int16_t> square = test::secondOfTone(440);
    EXPECT_EQ(voiced(440, {.voicing = Voicing::Raw}), square);
    const std::vector<std::int16_t> half = voiced(440, {.voicing = Voicing::Raw, .volume_percent = 50});
    for (std::size_t n = 0; n < square.size(); n += 97) EXPECT_NEAR(half[n], square[n] / 2.0, 0.5) << n;
    const std::vector<std::int16_t> silent = voiced(440, {.voicing = Voicing::Cone, .volume_percent = 0});
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SpeakerVoice, TheConeTakesOffTheLowsAndTheHighsOfASquareWave) {
    // A 60 Hz square wave: its fundamental is below the cone's high-pass, its
    // 17th harmonic (1020 Hz) in the middle, its 101st (6060 Hz) above the low-pass.
    struct Band {
        int frequency_hz;
        double min_db;  // the change by the cone, at least and at most
        double max_db;
    };
    // The cone's level takes 3.1 dB off everywhere.
    const Band bands[] = {{60, -24, -18}, {1020, -3.6, -2.6}, {6060, -15, -10}};
    const std::vector<std::int16_t> raw = test::secondOfTone(60);
    const std::vector<std::int16_t> cone = voiced(60, {});
    for (const Band& band : bands) {
        const double change = decibels(amplitudeAt(cone, band.frequency_hz) / amplitudeAt(raw, band.frequency_hz));
        EXPECT_GE(change, band.min_db) << band.frequency_hz << " Hz";
        EXPECT_LE(change, band.max_db) << band.frequency_hz << " Hz";
    }
}

TEST(SpeakerVoice, TheConeIsNeverLouderThanAFullScaleSineAndIgnoresTheChunking) {
    const double full_scale_sine_rms = 32767 / std::numbers::sqrt2;
    for (const int frequency_hz : {37, 120, 179, 440, 1000, 4300, 12000}) {
        const std::vector<std::int16_t> cone = voiced(frequency_hz, {});
        double energy = 0;
        for (const std::int16_t s : cone) energy += static_cast<double>(s) * s;
        EXPECT_LT(std::sqrt(energy / cone.size()), full_scale_sine_rms) << frequency_hz << " Hz";
        const auto peak = std::max_element(cone.begin(), cone.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); });
        EXPECT_LT(std::abs(*peak), 32767) << frequency_hz << " Hz: clipped";
        EXPECT_EQ(voiced(frequency_hz, {}, 333), cone) << frequency_hz << " Hz";
    }
}

}  // namespace
}  // namespace dv
