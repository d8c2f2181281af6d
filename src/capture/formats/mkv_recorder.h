#pragma once
// An exact recording: lossless RGB video at 1:1 with FLAC sound in Matroska, so
// that every pixel and every sample is kept as the show made it.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

std::unique_ptr<Recorder> openMkvRecorder(const std::string& path);

}  // namespace dv
