#include "platform/speaker_voice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace dv {

namespace {

constexpr double rate_hz = Synthesiser::sample_rate_hz;
// The pair of poles of a third-order Butterworth filter (its real pole is the
// first-order section).
constexpr double pole_pair_q = 1.0;
// The synthesiser's samples are rendered this many at a time.
constexpr std::int64_t block_samples = 4800;
// Before the first tone: no sound, ever.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min() / 2;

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

// A tone's samples: from its first to (not including) its end.
std::int64_t firstOf(const Tone& tone) { return Synthesiser::firstSampleAt(tone.start_ns); }
std::int64_t endOf(const Tone& tone) { return Synthesiser::firstSampleAt(tone.start_ns + tone.duration_ns); }
bool sounds(const Tone& tone) { return tone.frequency_hz > 0 && endOf(tone) > firstOf(tone); }

using Tones = std::vector<Tone>;

// The tones that begin at or after sample n, the first of them first.
Tones::const_iterator firstFrom(const Tones& tones, std::int64_t n) {
    return std::partition_point(tones.begin(), tones.end(), [&](const Tone& t) { return firstOf(t) < n; });
}

// The latest sample at or before `sample` where the cone is at rest: `sample`
// itself when no tone sounded in the rest before it, else the first sample of the
// stream of tones that reaches it, each beginning within a rest of the last.
std::int64_t restBefore(const Tones& tones, std::int64_t sample) {
    std::int64_t rest = sample;
    for (auto tone = firstFrom(tones, sample); tone != tones.begin();) {
        --tone;
        if (!sounds(*tone)) continue;
        if (endOf(*tone) + cone_rest_samples <= rest) break;
        rest = firstOf(*tone);
    }
    return rest;
}

// Calls `each` with every sounding tone that has samples in [from, to), in order.
template <class Each>
void forSoundingIn(const Tones& tones, std::int64_t from, std::int64_t to, Each each) {
    // Tones follow one another without overlap, so they are sorted by their ends too.
    auto tone = std::partition_point(tones.begin(), tones.end(), [&](const Tone& t) { return endOf(t) <= from; });
    for (; tone != tones.end() && firstOf(*tone) < to; ++tone) {
        if (sounds(*tone) && !each(*tone)) return;
    }
}

bool same(const Tone& a, const Tone& b) {
    return a.start_ns == b.start_ns && a.duration_ns == b.duration_ns && a.frequency_hz == b.frequency_hz;
}

std::int16_t clamped(double value) {
    return static_cast<std::int16_t>(std::clamp(std::round(value), -32768.0, 32767.0));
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

void SpeakerVoice::render(const Speaker& speaker, std::int64_t first_sample, std::span<std::int16_t> out) {
    if (settings_.voicing == Voicing::Raw) {
        Synthesiser(speaker).render(first_sample, out);
        if (settings_.volume_percent < 100) {
            for (std::int16_t& sample : out) sample = clamped(sample * gain_);
        }
        return;
    }
    const Tones& tones = speaker.tones();
    const std::int64_t rest = restBefore(tones, first_sample);
    if (!carriesOn(tones, first_sample, rest)) {
        for (Section& section : cone_) section.s1 = section.s2 = 0;
        next_ = rest;
        rest_ = rest;
    }
    runTo(speaker, first_sample, nullptr);
    runTo(speaker, first_sample + static_cast<std::int64_t>(out.size()), out.data());
    keepTonesHeard(tones);
}

// Whether the state before next_ is that of `tones` too, and worth going on from:
// the same tones sounded since the rest it counts from, and no later rest comes
// before `first_sample` to start from instead.
bool SpeakerVoice::carriesOn(const Tones& tones, std::int64_t first_sample, std::int64_t rest) const {
    if (next_ < rest || next_ > first_sample) return false;
    std::size_t matched = 0;
    bool same_tones = true;
    forSoundingIn(tones, rest_ - cone_rest_samples, next_, [&](const Tone& tone) {
        same_tones = matched < heard_.size() && same(tone, heard_[matched++]);
        return same_tones;
    });
    return same_tones && matched == heard_.size();
}

void SpeakerVoice::keepTonesHeard(const Tones& tones) {
    heard_.clear();
    forSoundingIn(tones, rest_ - cone_rest_samples, next_, [&](const Tone& tone) {
        heard_.push_back(tone);
        return true;
    });
}

// Runs the cone from next_ to `end_sample`, its samples to `out` unless null.
void SpeakerVoice::runTo(const Speaker& speaker, std::int64_t end_sample, std::int16_t* out) {
    const Tones& tones = speaker.tones();
    // The end of the last sounding tone begun before next_, and the next to begin.
    std::int64_t last_end = never;
    auto upcoming = firstFrom(tones, next_);
    for (auto tone = upcoming; tone != tones.begin();) {
        if (sounds(*--tone)) {
            last_end = endOf(*tone);
            break;
        }
    }
    const auto nextSounding = [&] {
        while (upcoming != tones.end() && !sounds(*upcoming)) ++upcoming;
        return upcoming != tones.end() ? firstOf(*upcoming) : std::numeric_limits<std::int64_t>::max();
    };
    std::int64_t next_start = nextSounding();
    const Synthesiser synthesiser(speaker);
    while (next_ < end_sample) {
        input_.resize(static_cast<std::size_t>(std::min(end_sample - next_, block_samples)));
        synthesiser.render(next_, input_);
        for (const std::int16_t sample : input_) {
            if (next_ == next_start) {
                last_end = endOf(*upcoming++);
                next_start = nextSounding();
            }
            double value = 0;
            if (next_ >= last_end + cone_rest_samples) {
                for (Section& section : cone_) section.s1 = section.s2 = 0;
                rest_ = next_;
            } else {
                value = sample;
                for (Section& section : cone_) value = section.step(value);
                value *= cone_level;
            }
            if (out) *out++ = clamped(value * gain_);
            ++next_;
        }
    }
}

}  // namespace dv
