#include "capture/formats/webm_recorder.h"

#include "capture/formats/scaled_yuv.h"
#include "capture/formats/video_background.h"
#include "capture/formats/video_recorder.h"

namespace dv {

std::unique_ptr<Recorder> openWebmRecorder(const std::string& path, const VideoSettings& settings) {
    VideoEncoding video = scaledYuvEncoding("libvpx-vp9", settings);
    // Constant quality ("b" 0 with a crf); the real-time deadline at its fastest
    // setting, with rows and 4 tile columns encoded in parallel, so that the
    // reference run records several times faster than it plays. yuv444p makes
    // it VP9's profile 1.
    video.options = {{"b", "0"},          {"crf", "24"},   {"deadline", "realtime"},
                     {"cpu-used", "8"},   {"row-mt", "1"}, {"tile-columns", "2"}};
    AudioEncoding audio;
    audio.encoder = "libopus";
    audio.bit_rate = 96000;
    VideoContainer container;
    container.format = "webm";
    container.audio_padding_from_zero = true;
    return std::make_unique<BackgroundRecorder>(
        std::make_unique<VideoRecorder>(path, container, video, audio, makeVideoPicture(settings)));
}

}  // namespace dv
