#include "capture/formats/scaled_yuv.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "capture/formats/video_palette.h"
#include "platform/display.h"

namespace dv {

namespace {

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

class ScaledYuv final : public PictureFill {
public:
    explicit ScaledYuv(const VideoSettings& settings)
        : scale_(settings.scale), subsampled_(settings.chroma == Chroma::Yuv420) {}

    void setPalette(const std::uint32_t* palette) override {
        for (int a = 0; a < 16; ++a) colours_[a] = yuvOf(rgbOf(palette[a]));
    }

    void fillRow(const std::uint8_t* attributes, int y, AVFrame& picture) override {
        std::memcpy(attributes_.data() + y * Display::width, attributes, Display::width);
        const int s = scale_;
        const int out_width = s * Display::width;
        std::uint8_t* luma = picture.data[0] + static_cast<std::ptrdiff_t>(s * y) * picture.linesize[0];
        for (int x = 0; x < Display::width; ++x) {
            std::memset(luma + s * x, colours_[attributes[x] & 15].luma, s);
        }
        for (int r = 1; r < s; ++r) std::memcpy(luma + r * picture.linesize[0], luma, out_width);
        if (!subsampled_) {
            for (int plane = 1; plane <= 2; ++plane) {
                std::uint8_t* row = picture.data[plane] + static_cast<std::ptrdiff_t>(s * y) * picture.linesize[plane];
                for (int x = 0; x < Display::width; ++x) {
                    const Yuv& c = colours_[attributes[x] & 15];
                    std::memset(row + s * x, plane == 1 ? c.blue_difference : c.red_difference, s);
                }
                for (int r = 1; r < s; ++r) std::memcpy(row + r * picture.linesize[plane], row, out_width);
            }
            return;
        }
        // The chroma rows that cover any of this row's luma rows, each made from
        // the (up to four) pixels it covers, with the rows kept from before.
        for (int c = s * y / 2; c <= (s * y + s - 1) / 2; ++c) fillChromaRow(c, picture);
    }

private:
    void fillChromaRow(int c, AVFrame& picture) {
        const int s = scale_;
        const std::uint8_t* top = attributes_.data() + (2 * c / s) * Display::width;
        const std::uint8_t* bottom = attributes_.data() + ((2 * c + 1) / s) * Display::width;
        std::uint8_t* cb = picture.data[1] + static_cast<std::ptrdiff_t>(c) * picture.linesize[1];
        std::uint8_t* cr = picture.data[2] + static_cast<std::ptrdiff_t>(c) * picture.linesize[2];
        const int chroma_width = s * Display::width / 2;
        for (int j = 0; j < chroma_width; ++j) {
            const int left = 2 * j / s;
            const int right = (2 * j + 1) / s;
            const Yuv& a = colours_[top[left] & 15];
            const Yuv& b = colours_[top[right] & 15];
            const Yuv& d = colours_[bottom[left] & 15];
            const Yuv& e = colours_[bottom[right] & 15];
            cb[j] = static_cast<std::uint8_t>((a.blue_difference + b.blue_difference + d.blue_difference +
                                               e.blue_difference + 2) / 4);
            cr[j] = static_cast<std::uint8_t>((a.red_difference + b.red_difference + d.red_difference +
                                               e.red_difference + 2) / 4);
        }
    }

    int scale_ = 2;
    bool subsampled_ = true;
    std::array<Yuv, 16> colours_{};
    std::vector<std::uint8_t> attributes_ = std::vector<std::uint8_t>(Display::width * Display::height, 0);
};

}  // namespace

AVPixelFormat pixelFormatOf(Chroma chroma) {
    return chroma == Chroma::Yuv444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
}

void tagBt709(VideoEncoding& video) {
    video.colour_space = AVCOL_SPC_BT709;
    video.primaries = AVCOL_PRI_BT709;
    video.transfer = AVCOL_TRC_BT709;
    video.range = AVCOL_RANGE_MPEG;
    video.chroma_location = AVCHROMA_LOC_CENTER;
}

std::unique_ptr<PictureFill> makeScaledYuv(const VideoSettings& settings) {
    return std::make_unique<ScaledYuv>(settings);
}

}  // namespace dv
