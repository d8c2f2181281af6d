#include "capture/formats/mp4_recorder.h"

#include <array>
#include <cmath>
#include <cstring>

#include "capture/formats/video_background.h"
#include "capture/formats/video_palette.h"
#include "capture/formats/video_recorder.h"
#include "platform/display.h"

namespace dv {

namespace {

constexpr int scale = 2;

struct Yuv {
    std::uint8_t luma = 0;
    std::uint8_t blue_difference = 0;
    std::uint8_t red_difference = 0;
};

// BT.709 in limited range, the colours players assume for a picture of this size
// (and which the stream is tagged with).
Yuv yuvOf(const Rgb& rgb) {
    constexpr double kr = 0.2126;
    constexpr double kb = 0.0722;
    const double r = rgb.red / 255.0;
    const double g = rgb.green / 255.0;
    const double b = rgb.blue / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    const double cb = (b - y) / (2 * (1 - kb));
    const double cr = (r - y) / (2 * (1 - kr));
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    return {byte(16 + 219 * y), byte(128 + 224 * cb), byte(128 + 224 * cr)};
}

// At twice the size every attribute covers a 2 x 2 block of luma samples and
// exactly one sample of each chroma plane, so every pixel, a single star
// included, keeps its own colour: no scaler is needed, only the palette. Pixels
// are looked up two at a time (256 pairs of attributes) for speed.
class DoubledYuv420 final : public PictureFill {
public:
    void setPalette(const std::uint32_t* palette) override {
        std::array<Yuv, 16> colours{};
        for (int a = 0; a < 16; ++a) colours[a] = yuvOf(rgbOf(palette[a]));
        for (int left = 0; left < 16; ++left) {
            for (int right = 0; right < 16; ++right) {
                const Yuv& l = colours[left];
                const Yuv& r = colours[right];
                pairs_[left | right << 4] = {{l.luma, l.luma, r.luma, r.luma},
                                             {l.blue_difference, r.blue_difference},
                                             {l.red_difference, r.red_difference}};
            }
        }
    }

    void fillRow(const std::uint8_t* attributes, int y, AVFrame& picture) override {
        std::uint8_t* luma = picture.data[0] + scale * y * picture.linesize[0];
        std::uint8_t* cb = picture.data[1] + y * picture.linesize[1];
        std::uint8_t* cr = picture.data[2] + y * picture.linesize[2];
        for (int x = 0; x < Display::width; x += 2) {
            const Pair& pair = pairs_[(attributes[x] & 15) | (attributes[x + 1] & 15) << 4];
            std::memcpy(luma + scale * x, pair.luma.data(), 4);
            std::memcpy(cb + x, pair.blue_difference.data(), 2);
            std::memcpy(cr + x, pair.red_difference.data(), 2);
        }
        std::memcpy(luma + picture.linesize[0], luma, scale * Display::width);
    }

private:
    struct Pair {
        std::array<std::uint8_t, 4> luma{};  // each pixel's luma twice
        std::array<std::uint8_t, 2> blue_difference{};
        std::array<std::uint8_t, 2> red_difference{};
    };
    std::array<Pair, 256> pairs_{};
};

}  // namespace

std::unique_ptr<Recorder> openMp4Recorder(const std::string& path) {
    VideoEncoding video;
    video.encoder = "libx264";
    video.width = scale * Display::width;
    video.height = scale * Display::height;
    video.pixel_format = AV_PIX_FMT_YUV420P;
    // "superfast" records about twice as fast as "veryfast", whose single
    // look-ahead thread holds it up. A star is a single chroma sample, which the
    // default chroma quantiser turns grey when its colour is pale: chroma is
    // quantised more finely. (x264's macroblock tree makes the file a quarter
    // smaller but lets some stars drift twice as far from their colour.)
    video.options = {{"preset", "superfast"},
                     {"crf", "18"},
                     {"profile", "high"},
                     {"x264-params", "chroma-qp-offset=-4"}};
    video.colour_space = AVCOL_SPC_BT709;
    video.primaries = AVCOL_PRI_BT709;
    video.transfer = AVCOL_TRC_BT709;
    video.range = AVCOL_RANGE_MPEG;
    video.chroma_location = AVCHROMA_LOC_CENTER;
    AudioEncoding audio;
    audio.encoder = "aac";
    audio.bit_rate = 128000;
    // The fast coder takes a third of the default's time; a square wave needs no more.
    audio.options = {{"aac_coder", "fast"}};
    VideoContainer container;
    container.format = "mp4";
    container.options = {{"movflags", "+faststart"}};
    return std::make_unique<BackgroundRecorder>(
        std::make_unique<VideoRecorder>(path, container, video, audio, std::make_unique<DoubledYuv420>()));
}

}  // namespace dv
