#pragma once
// A video for sharing: H.264 (yuv420p) at twice the size with AAC sound, in an
// MP4 whose index comes first so that it plays while it downloads.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

std::unique_ptr<Recorder> openMp4Recorder(const std::string& path);

}  // namespace dv
