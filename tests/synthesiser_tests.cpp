// The speaker's timeline rendered to PCM: band-limited, at about half of full
// scale, silent between tones, a pure function of the timeline and sample index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/speaker.h"
#include "support/tone.h"

namespace dv {
namespace {

constexpr int rate = Synthesiser::sample_rate_hz;

// The amplitude of one frequency in a second of samples (1 Hz bins).
double amplitudeAt(const std::vector<std::int16_t>& samples, int frequency_hz) {
    double re = 0;
    double im = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double angle = 2 * std::numbers::pi * frequency_hz * static_cast<double>(n) / rate;
        re += samples[n] * std::cos(angle);
        im += samples[n] * std::sin(angle);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(samples.size());
}

TEST(Synthesiser, KeepsOnlyTheHarmonicsBelowNyquist) {
    // A naive square wave of 3700 Hz folds its 7th, 9th, ... harmonics back to
    // 22100, 14700, 7300 and 100 Hz; a band-limited one has nothing there.
    const std::vector<std::int16_t> samples = test::secondOfTone(3700);
    const double fundamental = amplitudeAt(samples, 3700);
    EXPECT_NEAR(amplitudeAt(samples, 11100) / fundamental, 1.0 / 3, 0.01);
    EXPECT_NEAR(amplitudeAt(samples, 18500) / fundamental, 1.0 / 5, 0.01);
    for (const int alias : {22100, 14700, 7300, 100, 3700 * 2}) {
        EXPECT_LT(amplitudeAt(samples, alias) / fundamental, 1e-3) << alias;
    }
}

TEST(Synthesiser, SoundsAtAboutHalfOfFullScale) {
    for (const int frequency : {37, 440, 4000}) {
        const std::vector<std::int16_t> samples = test::secondOfTone(frequency);
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        EXPECT_GT(*high, 16000) << frequency;
        EXPECT_LT(*high, 20000) << frequency;  // the ringing of a band-limited edge
        EXPECT_LT(*low, -16000) << frequency;
    }
}

TEST(Synthesiser, IsSilentOutsideTonesAndForTheSilenceTone) {
    Speaker speaker;
    speaker.start({10'000'000, 10'000'000, 0});     // 10-20 ms: silence
    speaker.start({20'000'000, 10'000'000, 1000});  // 20-30 ms: 1000 Hz
    std::vector<std::int16_t> out(48 * 40);         // 40 ms
    Synthesiser(speaker).render(0, out);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 960, [](auto s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(out.begin() + 960, out.begin() + 1440, [](auto s) { return s != 0; }));
    EXPECT_TRUE(std::all_of(out.begin() + 1440, out.end(), [](auto s) { return s == 0; }));
}

TEST(Synthesiser, RendersTheSameSamplesInAnyChunking) {
    Speaker speaker;
    speaker.start({5'000'000, 60'000'000, 50});
    speaker.start({65'000'000, 16'477'620, 4000});
    std::vector<std::int16_t> whole(48 * 100);
    Synthesiser(speaker).render(0, whole);
    std::vector<std::int16_t> chunked(whole.size());
    for (std::size_t first = 0; first < chunked.size(); first += 800) {
        Synthesiser(speaker).render(static_cast<std::int64_t>(first),
                                    std::span(chunked).subspan(first, std::min<std::size_t>(800, chunked.size() - first)));
    }
    EXPECT_EQ(whole, chunked);
}

}  // namespace
}  // namespace dv
