#pragma once
// A video for sharing: H.264 with AAC sound, enlarged (twice by default) in
// yuv420p or yuv444p, in an MP4 whose index comes first so that it plays while it
// downloads.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

std::unique_ptr<Recorder> openMp4Recorder(const std::string& path, const VideoSettings& settings = {});

}  // namespace dv
