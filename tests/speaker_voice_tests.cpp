// The speaker's voicing: `raw` is the synthesiser's square wave sample for
// sample; `cone` takes the lows and the highs off as a small speaker in a case
// does, never louder than a full-scale sine, the same however the sound is cut
// into chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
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

// Tones in streams, as the departure plays them: each begins when the last ends
// or within a little more than the cone's rest, or after a longer silence.
Speaker randomTimeline(std::mt19937& random, std::int64_t until_ns) {
    Speaker speaker;
    const std::int64_t rest_ns = cone_rest_samples * 1'000'000'000 / rate;
    std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, 50'000'000)(random);
    while (at < until_ns) {
        const std::int64_t duration = std::uniform_int_distribution<std::int64_t>(0, 40'000'000)(random);
        const int frequency = std::uniform_int_distribution<int>(0, 9)(random) == 0
                                  ? 0
                                  : std::uniform_int_distribution<int>(37, 5000)(random);
        speaker.start({at, duration, frequency});
        const std::int64_t gaps[] = {0, 0, 0, 1, rest_ns - 30'000, rest_ns + 30'000, 3 * rest_ns};
        at += duration + gaps[std::uniform_int_distribution<std::size_t>(0, std::size(gaps) - 1)(random)];
    }
    return speaker;
}

std::vector<std::int16_t> straight(const Speaker& speaker, SoundSettings settings, std::size_t samples) {
    std::vector<std::int16_t> out(samples);
    SpeakerVoice voice(settings);
    for (std::size_t at = 0; at < samples; at += 800) {
        voice.render(speaker, static_cast<std::int64_t>(at),
                     std::span(out).subspan(at, std::min<std::size_t>(800, samples - at)));
    }
    return out;
}

TEST(SpeakerVoice, AnyStretchOfAnyTimelineIsTheStraightRunsWhateverWasRenderedBefore) {
    // One voice renders stretches of two timelines in random order: forward and
    // back, into and just after tones, going on and jumping, and across to the
    // other timeline, which shares the first's tones up to a point.
    constexpr std::size_t length = 3 * rate;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const Speaker first = randomTimeline(random, 3'000'000'000);
        Speaker second;
        const std::size_t shared = std::uniform_int_distribution<std::size_t>(0, first.tones().size())(random);
        for (std::size_t i = 0; i < shared; ++i) second.start(first.tones()[i]);
        const Speaker other = randomTimeline(random, 3'000'000'000);
        for (const Tone& tone : other.tones()) {
            if (tone.start_ns >= second.busyUntilNs()) second.start(tone);
        }
        for (const SoundSettings settings :
             {SoundSettings{}, SoundSettings{.voicing = Voicing::Raw, .volume_percent = 70}}) {
            const std::vector<std::int16_t> expected[] = {straight(first, settings, length),
                                                          straight(second, settings, length)};
            SpeakerVoice voice(settings);
            std::int64_t at = 0;
            std::string asked;
            for (int request = 0; request < 40; ++request) {
                const int which = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 1 : 0;
                if (std::uniform_int_distribution<int>(0, 2)(random) != 0 || at + 1600 > std::int64_t{length}) {
                    at = std::uniform_int_distribution<std::int64_t>(0, length - 1600)(random);
                }
                const auto count = std::uniform_int_distribution<std::size_t>(1, 1600)(random);
                std::vector<std::int16_t> out(count);
                voice.render(which ? second : first, at, out);
                asked += " " + std::to_string(which) + "@" + std::to_string(at) + "+" + std::to_string(count);
                ASSERT_TRUE(std::equal(out.begin(), out.end(), expected[which].begin() + at))
                    << "seed " << seed << (settings.voicing == Voicing::Raw ? " raw" : " cone") << ":" << asked;
                at += static_cast<std::int64_t>(count);
            }
        }
    }
}

}  // namespace
}  // namespace dv
