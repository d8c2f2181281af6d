#pragma once
// A video for pages that prefer open formats: VP9 with Opus sound in WebM, at the
// size and chroma of the settings, as the .mp4.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

std::unique_ptr<Recorder> openWebmRecorder(const std::string& path, const VideoSettings& settings = {});

}  // namespace dv
