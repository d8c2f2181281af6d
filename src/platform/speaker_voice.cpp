#include "platform/speaker_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/speaker.h"

namespace dv {

namespace {

constexpr double rate_hz = Synthesiser::sample_rate_hz;
// The pair of poles of a third-order Butterworth filter (its real pole is the
// first-order section).
constexpr double pole_pair_q = 1.0;
// Below this a filter's state is flushed to zero, so that a long silence does
// not run on subnormal numbers.
constexpr double negligible = 1e-12;

// The bilinear transform's warped corner, K = tan(pi f / fs).
double warped(double corner_hz) { return std::tan(std::numbers::pi * corner_hz / rate_hz); }

SpeakerVoice::Section firstOrder(double corner_hz, bool high_pass) {
    const double k = warped(corner_hz);
    SpeakerVoice::Section section;
    section.b0 = high_pass ? 1 / (1 + k) : k / (1 + k);
    section.b1 = high_pass ? -section.b0 : section.b0;
    section.a1 = (k - 1) / (k + 1);
    return section;
}

SpeakerVoice::Section secondOrder(double corner_hz, bool high_pass) {
    const double k = warped(corner_hz);
    const double norm = 1 / (1 + k / pole_pair_q + k * k);
    SpeakerVoice::Section section;
    section.b0 = high_pass ? norm : k * k * norm;
    section.b1 = high_pass ? -2 * section.b0 : 2 * section.b0;
    section.b2 = section.b0;
    section.a1 = 2 * (k * k - 1) * norm;
    section.a2 = (1 - k / pole_pair_q + k * k) * norm;
    return section;
}

}  // namespace

double SpeakerVoice::Section::step(double x) {
    const double y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

SpeakerVoice::SpeakerVoice(SoundSettings settings)
    : settings_(settings),
      gain_(std::clamp(settings.volume_percent, 0, 100) / 100.0),
      cone_{firstOrder(cone_high_pass_hz, true), secondOrder(cone_high_pass_hz, true),
            firstOrder(cone_low_pass_hz, false), secondOrder(cone_low_pass_hz, false)} {}

void SpeakerVoice::apply(std::span<std::int16_t> samples) {
    const bool cone = settings_.voicing == Voicing::Cone;
    if (!cone && settings_.volume_percent >= 100) return;
    for (std::int16_t& sample : samples) {
        double value = sample;
        if (cone) {
            for (Section& section : cone_) value = section.step(value);
            value *= cone_level;
        }
        value = std::clamp(std::round(value * gain_), -32768.0, 32767.0);
        sample = static_cast<std::int16_t>(value);
    }
    if (cone) {
        for (Section& section : cone_) {
            if (std::abs(section.s1) < negligible) section.s1 = 0;
            if (std::abs(section.s2) < negligible) section.s2 = 0;
        }
    }
}

}  // namespace dv
