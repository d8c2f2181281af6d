#pragma once
// The speaker through an SDL audio device: 48 kHz mono 16-bit, fed from the
// machine's synthesiser at every frame with the samples up to the frame's virtual
// time. The device's queue holds about 30 ms ahead of what plays, so each sound is
// heard a fixed ~35 ms (queue plus the device's 256-sample buffer) after its
// virtual time comes round on the wall clock.
#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/speaker.h"
#include "platform/speaker_voice.h"

namespace dv {

// How to feed the queue at one frame so that its latency stays fixed: silence to
// put before the new samples (the queue ran dry: at the start, after the pacer
// re-based, after a stall) or how many of the new samples to skip (the queue grew
// past its bound: the device's clock runs slower than the wall clock).
struct QueuePlan {
    std::int64_t silence_samples = 0;
    std::int64_t skipped_samples = 0;
};

inline constexpr std::int64_t target_queue_samples = 1440;  // 30 ms
inline constexpr std::int64_t max_queue_samples = 2100;     // 43.75 ms
inline constexpr int device_buffer_samples = 256;           // 5.3 ms

QueuePlan planQueue(std::int64_t queued_samples, std::int64_t new_samples);

// What the device is given at each frame, apart from the device: the voiced
// samples up to the frame's virtual time, after the silence or with the skip the
// queue's plan asks for. The voice gives the straight run's samples at every
// time, so what follows a skip, a pause or a seek's new machine is exact.
class SoundFeed {
public:
    explicit SoundFeed(const Speaker& speaker, SoundSettings sound) : speaker_(&speaker), voice_(sound) {}

    // Sounds `speaker` from virtual time `time_ns` on.
    void follow(const Speaker& speaker, std::int64_t time_ns);

    struct Chunk {
        std::span<const std::int16_t> samples;  // to queue: the silence, then the sound
        std::int64_t silence_samples = 0;
        std::int64_t first_sample = 0;          // the sample the sound begins with
    };
    // The samples up to virtual time `time_ns`, the device holding
    // `queued_samples`; silence for the sound when `muted`. They stay valid
    // until the next call.
    Chunk upTo(std::int64_t time_ns, std::int64_t queued_samples, bool muted);

private:
    const Speaker* speaker_;
    SpeakerVoice voice_;
    std::int64_t next_sample_ = 0;
    std::vector<std::int16_t> samples_;
};

class AudioOutput {
public:
    // Opens the default audio device, or, muted or without a device, says in one
    // line on stderr why the show plays silently.
    // `sound` voices the samples as every recording does.
    AudioOutput(const Speaker& speaker, bool mute, SoundSettings sound);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Sounds `speaker` from virtual time `time_ns` on, what was queued dropped: a
    // seek's new machine, or the sound taken up again after a pause or another rate.
    void follow(const Speaker& speaker, std::int64_t time_ns);

    // Queues the speaker's samples up to virtual time `time_ns`.
    void playUpTo(std::int64_t time_ns);

    // Ctrl+F8: silence from now on, or sound again from `time_ns` on (opening the
    // device that --mute or a failed opening left closed). Returns the line that
    // confirms it.
    std::string toggleMuted(const Speaker& speaker, std::int64_t time_ns);

private:
    SoundFeed feed_;
    bool muted_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace dv
