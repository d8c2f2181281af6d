#pragma once
// The picture of the videos to share with the monitor look (--video-look crt):
// the look drawn at the video's scale (3 or 4) on the CPU, in the BT.709 YUV of
// limited range the plain picture is made in (scaled_yuv.h).
#include <memory>

#include "capture/capture.h"
#include "capture/formats/video_recorder.h"

namespace dv {

std::unique_ptr<PictureFill> makeCrtYuv(const VideoSettings& settings);

}  // namespace dv
