#pragma once
// The PC speaker as a timeline of tones on virtual time, and the synthesiser that
// renders it to 48 kHz mono 16-bit PCM. Hosts read the timeline; rendering is a
// pure function of it, so every run with the same tones gives the same samples.
#include <cstdint>
#include <span>
#include <vector>

namespace dv {

struct Tone {
    std::int64_t start_ns = 0;     // virtual time since the run began
    std::int64_t duration_ns = 0;
    int frequency_hz = 0;          // 0 sounds nothing for the duration
};

class Speaker {
public:
    void start(const Tone& tone);
    const std::vector<Tone>& tones() const { return tones_; }
    // When the latest tone ends; playTone waits until then.
    std::int64_t busyUntilNs() const { return busy_until_ns_; }

private:
    std::vector<Tone> tones_;
    std::int64_t busy_until_ns_ = 0;
};

class Synthesiser {
public:
    static constexpr int sample_rate_hz = 48000;

    explicit Synthesiser(const Speaker& speaker) : speaker_(&speaker) {}

    // The first sample at or after virtual time `time_ns`: sample n sounds at
    // n / 48000 s, and a tone sounds from the first sample at or after its start
    // to the first at or after its end.
    static std::int64_t firstSampleAt(std::int64_t time_ns);

    // Fills `out` with the samples from `first_sample` on (sample n sounds at
    // n / 48000 s of virtual time). A band-limited square wave at about half of
    // full scale, silence between tones.
    void render(std::int64_t first_sample, std::span<std::int16_t> out) const;

private:
    const Speaker* speaker_ = nullptr;
};

}  // namespace dv
