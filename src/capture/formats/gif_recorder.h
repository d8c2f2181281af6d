#pragma once
// An animated GIF of the show: the 16-colour palette of each frame, at most 50
// pictures a second (2 centiseconds each, the least that players show at their
// stated speed), looping.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

std::unique_ptr<Recorder> openGifRecorder(const std::string& path);

}  // namespace dv
