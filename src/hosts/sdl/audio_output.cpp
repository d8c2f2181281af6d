/*
 * At each frame playUpTo() asks SDL how much is still queued, planQueue() decides on padding or
 * skipping, and SoundFeed renders the samples since the last frame for the queue. The feed's next
 * sample number carries the position from frame to frame, so follow() has to reset it when the
 * machine or the time jumps. While muted, an open device is fed zeros.
 */
#include "hosts/sdl/audio_output.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "hosts/sdl/quiet_stderr.h"

namespace dv {

namespace {

// Opens the default device for the synthesiser's format; 0 and SDL's reason when
// there is none.
SDL_AudioDeviceID openDevice(std::string& why) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = Synthesiser::sample_rate_hz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = device_buffer_samples;
    // No changes allowed: SDL converts for the device if it must.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    // SDL counts subsystem starts, so a failed opening undoes its own here; the destructor undoes
    // a successful one.
    if (device == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return device;
}

}  // namespace

QueuePlan planQueue(std::int64_t queued_samples, std::int64_t new_samples) {
    const std::int64_t total = queued_samples + new_samples;
    // An empty queue and 800 new samples get 640 of silence in front, which makes 1440.
    if (queued_samples == 0 && total < target_queue_samples) {
        return {target_queue_samples - total, 0};
    }
    // 1400 queued and 800 new make 2200: 760 of the new are skipped and 1440 remain. What is
    // queued stays, so the skip cannot exceed new_samples.
    if (total > max_queue_samples) {
        return {0, std::min(new_samples, total - target_queue_samples)};
    }
    return {};
}

void SoundFeed::follow(const Speaker& speaker, std::int64_t time_ns) {
    speaker_ = &speaker;
    next_sample_ = Synthesiser::firstSampleAt(time_ns);
}

SoundFeed::Chunk SoundFeed::upTo(std::int64_t time_ns, std::int64_t queued_samples, bool muted) {
    const std::int64_t end_sample = Synthesiser::firstSampleAt(time_ns);
    // Time that stands still or runs back yields nothing and leaves the position alone.
    if (end_sample <= next_sample_) return {};
    const QueuePlan plan = planQueue(queued_samples, end_sample - next_sample_);
    next_sample_ += plan.skipped_samples;
    // Sized after the skip has moved next_sample_. The zeros serve as the padding and, when muted,
    // as the sound too.
    samples_.assign(static_cast<std::size_t>(plan.silence_samples + end_sample - next_sample_), 0);
    const std::span<std::int16_t> sound =
        std::span(samples_).subspan(static_cast<std::size_t>(plan.silence_samples));
    const Chunk chunk{samples_, plan.silence_samples, next_sample_};
    if (!muted) voice_.render(*speaker_, next_sample_, sound);
    next_sample_ = end_sample;
    return chunk;
}

AudioOutput::AudioOutput(const Speaker& speaker, bool mute, SoundSettings sound)
    : feed_(speaker, sound), muted_(mute) {
    if (mute) {
        std::fputs("dangavilkiai: playing without sound (--mute; Ctrl+F8 turns it on)\n", stderr);
        return;
    }
    std::string why;
    device_ = openDevice(why);
    if (device_ == 0) {
        std::fprintf(stderr, "dangavilkiai: playing without sound: no audio device (%s)\n",
                     why.c_str());
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

std::string AudioOutput::toggleMuted(const Speaker& speaker, std::int64_t time_ns) {
    if (!muted_) {
        muted_ = true;
        return "sound off (Ctrl+F8 turns it on)";
    }
    if (device_ == 0) {
        std::string why;
        device_ = openDevice(why);
        // muted_ is still true here, so the next press tries the device again.
        if (device_ == 0) return "no sound: no audio device (" + why + ")";
        SDL_PauseAudioDevice(device_, 0);
    }
    muted_ = false;
    follow(speaker, time_ns);
    return "sound on";
}

AudioOutput::~AudioOutput() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::follow(const Speaker& speaker, std::int64_t time_ns) {
    feed_.follow(speaker, time_ns);
    // The next playUpTo() finds the queue empty and can pad it back to its usual latency.
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

void AudioOutput::playUpTo(std::int64_t time_ns) {
    if (device_ == 0) return;
    const std::int64_t queued =
        static_cast<std::int64_t>(SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
    const SoundFeed::Chunk chunk = feed_.upTo(time_ns, queued, muted_);
    if (!chunk.samples.empty()) {
        SDL_QueueAudio(device_, chunk.samples.data(),
                       static_cast<Uint32>(chunk.samples.size() * sizeof(std::int16_t)));
    }
}

}  // namespace dv
