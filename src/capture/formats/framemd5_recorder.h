#pragma once
// Frame hashes: the MD5 of every frame as rgb24 at 640 x 480 and of every block
// of samples, in the text of FFmpeg's framemd5 muxer, so that decoding the run's
// .mkv to rgb24 with that muxer prints the same file. Anyone can then check a
// capture against a run without holding the run's video.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

std::unique_ptr<Recorder> openFramemd5Recorder(const std::string& path);

}  // namespace dv
