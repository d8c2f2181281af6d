#pragma once
// How the speaker's samples are voiced before anyone hears them: `raw` leaves the
// synthesiser's band-limited square wave as it is; `cone` models a small speaker
// in a PC case, whose cone passes little below about 120 Hz and whose size and
// grille take the edge off above about 4.3 kHz. The volume scales either. The
// window, the page and every recording voice the sound with the same stage, so a
// file sounds as the window does with the same settings.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/speaker.h"

namespace dv {

enum class Voicing { Raw, Cone };

struct SoundSettings {
    Voicing voicing = Voicing::Cone;
    int volume_percent = 100;  // 0-100, a linear gain
};

// The cone's corner frequencies; each side is a third-order Butterworth filter.
inline constexpr double cone_high_pass_hz = 120.0;
inline constexpr double cone_low_pass_hz = 4300.0;
// The cone's level (-3.1 dB). The filters ring at each edge of the square wave:
// at 1 the highest peak (a tone of 179 Hz) reaches 1.28 of full scale; at 0.7 it
// stays at 0.9, and the sound's power stays well below a full-scale sine's.
inline constexpr double cone_level = 0.7;
// Once no tone has sounded for this long (0.25 s) the cone is at rest: its
// filters' state is set to zero. The slowest of their poles (the high-pass pair,
// 0.9922 a sample) has by then taken what the last tone left below 10^-40 of it,
// so the rest changes no sample; it makes the state at any sample a function of
// the tones since the last rest alone.
inline constexpr std::int64_t cone_rest_samples = Synthesiser::sample_rate_hz / 4;

// The voiced sound of a speaker's timeline. Sample n is a function of the tones
// and the settings alone: the cone's filters run over the sound from the last
// rest before n (their state there is zero). Rendering any stretch of any
// timeline gives exactly the samples of a run that voiced its whole sound from
// the start, whatever this voice rendered before: a run shown from later on, a
// seek to another branch, a device that skipped samples. Going on where the last
// stretch ended carries the filters' state on; anything else derives it again
// from the last rest (within a departure's stream of tones, well under a second
// of sound to run).
class SpeakerVoice {
public:
    explicit SpeakerVoice(SoundSettings settings = {});

    // Fills `out` with the voiced samples of `speaker` from `first_sample` on
    // (48 kHz mono). `raw` at volume 100 is the synthesiser's render, sample for
    // sample.
    void render(const Speaker& speaker, std::int64_t first_sample, std::span<std::int16_t> out);

    SoundSettings settings() const { return settings_; }

    // A second-order section in transposed direct form II (a first-order one has
    // b2 = a2 = 0).
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;
        double step(double x);
    };

private:
    bool carriesOn(const std::vector<Tone>& tones, std::int64_t first_sample, std::int64_t rest) const;
    void runTo(const Speaker& speaker, std::int64_t end_sample, std::int16_t* out);
    void keepTonesHeard(const std::vector<Tone>& tones);

    SoundSettings settings_;
    double gain_ = 1.0;
    std::array<Section, 4> cone_{};  // high-pass (1st, 2nd order), low-pass (1st, 2nd order)
    // The cone's state stands before sample next_, counted from the rest at rest_;
    // heard_ are the sounding tones it was fed from rest_ - cone_rest_samples on.
    std::int64_t next_ = -1;
    std::int64_t rest_ = 0;
    std::vector<Tone> heard_;
    std::vector<std::int16_t> input_;
};

}  // namespace dv
