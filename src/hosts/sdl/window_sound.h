#pragma once
// The window's sound: the audio device, opened once the first picture is on
// screen, following the speaker of the machine that plays (a new one at each
// seek) and taken up again after a pause or at another rate; sounded at the
// normal rate only.
#include <cstdint>
#include <optional>
#include <string>

#include "hosts/sdl/audio_output.h"
#include "platform/host.h"
#include "platform/speaker_voice.h"

namespace dv {

class WindowSound {
public:
    WindowSound(bool mute, SoundSettings sound) : mute_(mute), sound_(sound) {}

    // The sound goes on from `time_ns` with `machine`'s speaker.
    void follow(const MachinePort& machine, std::int64_t time_ns);
    // Sounds the speaker up to the frame's time at the normal rate.
    void playUpTo(std::int64_t time_ns, double rate);
    // After the first picture: probing the audio back ends takes tens of
    // milliseconds, and the samples from where the sound follows on are queued
    // at the next frame all the same.
    void openOnce(const MachinePort& machine);
    // Ctrl+F8 at the frame at `time_ns`; said on stderr, and returned to be shown
    // (empty before the sound is set up).
    std::string toggleMute(const MachinePort& machine, std::int64_t time_ns);

private:
    bool mute_;
    SoundSettings sound_;
    std::optional<AudioOutput> audio_;
    std::int64_t from_ns_ = 0;
};

}  // namespace dv
