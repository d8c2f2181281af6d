#pragma once
// An exact recording: lossless RGB video at 1:1 with FLAC sound in Matroska, so
// that every pixel and every sample is kept as the show made it.
#include <cstddef>
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

// The FLAC blocks of the sound, in samples (FLAC's own choice at 48 kHz, fixed so
// that the frame hashes' blocks of samples are the ones the .mkv decodes to).
inline constexpr std::size_t sound_block_samples = 4608;

std::unique_ptr<Recorder> openMkvRecorder(const std::string& path);

}  // namespace dv
