#include "capture/formats/mp4_recorder.h"

#include "capture/formats/scaled_yuv.h"
#include "capture/formats/video_background.h"
#include "capture/formats/video_recorder.h"

namespace dv {

std::unique_ptr<Recorder> openMp4Recorder(const std::string& path, const VideoSettings& settings) {
    VideoEncoding video = scaledYuvEncoding("libx264", settings);
    // "veryfast" without the analyses that need x264's half-size copy of each
    // picture (B-frame placement, scene cuts, look-ahead, weighted prediction):
    // x264 makes that copy on the thread that hands it the pictures, which then
    // held up the whole encoder. So the preset records as fast as "superfast"
    // with them, and its files are a quarter smaller. A star is a single chroma
    // sample at 2x, which the default chroma quantiser turns grey when its colour
    // is pale: chroma is quantised more finely. (x264's macroblock tree makes the
    // file smaller still but lets some stars drift twice as far from their colour.)
    //
    // The monitor look (--video-look crt) covers the whole picture in the same
    // fine lines and stripes, so a constant quantiser serves it as well as a
    // constant quality: 22 keeps it as close to the picture drawn as crf 18 did
    // (49 dB luma PSNR), in a file no larger, and spares x264 the half-size copy
    // and the adaptive quantisation that the constant quality needs, a third of
    // its time on these pictures.
    const bool look = settings.look == Look::Crt;
    video.options = {{"preset", "veryfast"},
                     {look ? "qp" : "crf", look ? "22" : "18"},
                     {"profile", settings.chroma == Chroma::Yuv444 ? "high444" : "high"},
                     {"x264-params", "chroma-qp-offset=-4:bframes=0:scenecut=0:rc-lookahead=0:weightp=0"}};
    AudioEncoding audio;
    audio.encoder = "aac";
    audio.bit_rate = 128000;
    // The fast coder takes a third of the default's time; a square wave needs no more.
    audio.options = {{"aac_coder", "fast"}};
    VideoContainer container;
    container.format = "mp4";
    container.options = {{"movflags", "+faststart"}};
    return std::make_unique<BackgroundRecorder>(
        std::make_unique<VideoRecorder>(path, container, video, audio, makeVideoPicture(settings)));
}

}  // namespace dv
