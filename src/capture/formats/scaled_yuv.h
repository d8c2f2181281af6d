#pragma once
// The picture of the videos to share (.mp4, .webm): the show enlarged by a whole
// number, nearest neighbour, in BT.709 YUV of limited range made straight from
// the palette (no scaler is involved).
#include <memory>

#include "capture/capture.h"
#include "capture/formats/video_recorder.h"

namespace dv {

// The encoding of that picture for `encoder`: the settings' size and chroma,
// tagged with the colours it is made in (BT.709 primaries, matrix and transfer,
// limited range, chroma sited at the centre of its block). The encoder's options
// are the caller's.
VideoEncoding scaledYuvEncoding(const char* encoder, const VideoSettings& settings);

// With 4:4:4 every pixel keeps its colour at any scale. With 4:2:0 a chroma
// sample covers 2 x 2 samples of luma: at an even scale that is one pixel of
// the show (a single star keeps its colour); at scale 1 and 3 it is the mean
// of the pixels it covers.
std::unique_ptr<PictureFill> makeScaledYuv(const VideoSettings& settings);

// The picture the settings ask for: that one, or the monitor look (crt_yuv.h).
std::unique_ptr<PictureFill> makeVideoPicture(const VideoSettings& settings);

}  // namespace dv
