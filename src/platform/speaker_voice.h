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

// One stage, fed the sound chunk after chunk in order: the filters' state is
// carried from one chunk to the next, so the chunking does not change the result.
class SpeakerVoice {
public:
    explicit SpeakerVoice(SoundSettings settings = {});

    // Voices `samples` (48 kHz mono) in place. `raw` at volume 100 leaves them as
    // they are, sample for sample.
    void apply(std::span<std::int16_t> samples);

    SoundSettings settings() const { return settings_; }

    // A second-order section in transposed direct form II (a first-order one has
    // b2 = a2 = 0).
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;
        double step(double x);
    };

private:
    SoundSettings settings_;
    double gain_ = 1.0;
    std::array<Section, 4> cone_{};  // high-pass (1st, 2nd order), low-pass (1st, 2nd order)
};

}  // namespace dv
