/*
 * Holds back the audio device until openOnce(), while follow() already notes where the sound is to
 * start.
 */
#include "hosts/sdl/window_sound.h"

#include <cstdio>

namespace dv {

void WindowSound::follow(const MachinePort& machine, std::int64_t time_ns) {
    // Kept even without a device: openOnce() starts the new one from here.
    from_ns_ = time_ns;
    if (audio_) audio_->follow(machine.speaker(), time_ns);
}

void WindowSound::playUpTo(std::int64_t time_ns, double rate) {
    // At another rate nothing is passed on.
    if (audio_ && rate == 1.0) audio_->playUpTo(time_ns);
}

void WindowSound::openOnce(const MachinePort& machine) {
    if (audio_) return;
    audio_.emplace(machine.speaker(), mute_, sound_);
    audio_->follow(machine.speaker(), from_ns_);
}

std::string WindowSound::toggleMute(const MachinePort& machine, std::int64_t time_ns) {
    if (!audio_) return {};
    const std::string said = audio_->toggleMuted(machine.speaker(), time_ns);
    std::fprintf(stderr, "dangavilkiai: %s\n", said.c_str());
    return said;
}

}  // namespace dv
