#include "capture/formats/mkv_recorder.h"

#include <array>

#include "capture/formats/video_background.h"
#include "capture/formats/video_palette.h"
#include "capture/formats/video_recorder.h"
#include "platform/display.h"

namespace dv {

namespace {

// Bytes blue, green, red, unused: one 32-bit store per pixel.
class Bgr0 final : public PictureFill {
public:
    void setPalette(const std::uint32_t* palette) override {
        for (int a = 0; a < 16; ++a) {
            const Rgb rgb = rgbOf(palette[a]);
            colours_[a] = rgb.blue | (rgb.green << 8) | (rgb.red << 16);
        }
    }

    void fillRow(const std::uint8_t* attributes, int y, AVFrame& picture) override {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.data[0] + y * picture.linesize[0]);
        for (int x = 0; x < Display::width; ++x) row[x] = colours_[attributes[x] & 15];
    }

private:
    std::array<std::uint32_t, 16> colours_{};
};

}  // namespace

std::unique_ptr<Recorder> openMkvRecorder(const std::string& path) {
    VideoEncoding video;
    // Lossless H.264 in RGB: it predicts from the frames before, so a mostly still
    // show makes a file some fifty times smaller than intra-only FFV1, and
    // encodes faster.
    video.encoder = "libx264rgb";
    video.options = {{"preset", "superfast"}, {"qp", "0"}};
    video.width = Display::width;
    video.height = Display::height;
    video.pixel_format = AV_PIX_FMT_BGR0;
    video.colour_space = AVCOL_SPC_RGB;
    video.primaries = AVCOL_PRI_BT709;
    video.transfer = AVCOL_TRC_IEC61966_2_1;
    video.range = AVCOL_RANGE_JPEG;
    AudioEncoding audio;
    audio.encoder = "flac";
    audio.frame_samples = sound_block_samples;
    VideoContainer container;
    container.format = "matroska";
    return std::make_unique<BackgroundRecorder>(
        std::make_unique<VideoRecorder>(path, container, video, audio, std::make_unique<Bgr0>()));
}

}  // namespace dv
