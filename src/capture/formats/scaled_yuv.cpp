/*
 * Paints the show into a planar YUV picture, each pixel as a block of scale x scale samples, using
 * a table of luma, Cb and Cr for the 16 attributes. setPalette fills that table and has to run
 * before the fillRow calls that rely on it; fillRow then writes one row of the show directly into
 * the planes of the AVFrame. With 4:2:0 at an odd scale a chroma sample can straddle two rows of
 * the show, so the attributes are kept between calls. The functions at the end describe the
 * matching encoding and choose between this picture and the CRT one.
 */
#include "capture/formats/scaled_yuv.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "capture/formats/crt_yuv.h"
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
    // The three weights add up to 1, so a grey has y equal to each channel and both differences
    // zero, which is stored as 128.
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    // The divisor brings the difference into -0.5 to 0.5. Pure blue has y = 0.0722 and cb = 0.9278
    // / 1.8556 = 0.5, stored as 240.
    const double cb = (b - y) / (2 * (1 - kb));
    const double cr = (r - y) / (2 * (1 - kr));
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    // Black gives luma 16 and white 235, and chroma stays within 16 to 240, so the rounded values
    // fit a byte.
    return {byte(16 + 219 * y), byte(128 + 224 * cb), byte(128 + 224 * cr)};
}

// Each of the `count` attributes as S samples of its plane's value.
template <int S>
void spreadRow(const std::uint8_t* attributes, int count, const std::uint8_t* values, std::uint8_t* out) {
    for (int x = 0; x < count; ++x) {
        const std::uint8_t value = values[attributes[x] & 15];
        for (int i = 0; i < S; ++i) out[S * x + i] = value;
    }
}

void spreadRow(int scale, const std::uint8_t* attributes, const std::uint8_t* values, std::uint8_t* out) {
    switch (scale) {
        case 1: spreadRow<1>(attributes, Display::width, values, out); break;
        case 2: spreadRow<2>(attributes, Display::width, values, out); break;
        case 3: spreadRow<3>(attributes, Display::width, values, out); break;
        // Scale 4 lands here. A larger scale would need a case of its own, because fillRow copies
        // rows of scale * width samples.
        default: spreadRow<4>(attributes, Display::width, values, out); break;
    }
}

class ScaledYuv final : public PictureFill {
public:
    explicit ScaledYuv(const VideoSettings& settings)
        : scale_(settings.scale), subsampled_(settings.chroma == Chroma::Yuv420) {}

    // Changes the table alone: rows already painted keep their old colours until fillRow is called
    // for them again.
    void setPalette(const std::uint32_t* palette) override {
        for (int a = 0; a < 16; ++a) {
            const Yuv yuv = yuvOf(rgbOf(palette[a]));
            planes_[0][a] = yuv.luma;
            planes_[1][a] = yuv.blue_difference;
            planes_[2][a] = yuv.red_difference;
        }
    }

    void fillRow(const std::uint8_t* attributes, int y, AVFrame& picture) override {
        const int s = scale_;
        // The planes at full size: luma always, chroma with 4:4:4.
        for (int plane = 0; plane < (subsampled_ ? 1 : 3); ++plane) {
            // Rows are stepped by linesize, which may be wider than the picture. At scale 3, row
            // 10 of the show fills luma rows 30 to 32: the first is spread, the others are copies
            // of it.
            std::uint8_t* row = picture.data[plane] + static_cast<std::ptrdiff_t>(s * y) * picture.linesize[plane];
            spreadRow(s, attributes, planes_[plane].data(), row);
            for (int r = 1; r < s; ++r) std::memcpy(row + r * picture.linesize[plane], row, s * Display::width);
        }
        if (!subsampled_) return;
        if (s % 2 == 0) {
            // Each chroma sample covers 2 x 2 luma samples of a single pixel.
            for (int plane = 1; plane <= 2; ++plane) {
                // At scale 4, row 10 fills chroma rows 20 and 21 with two samples a pixel; at
                // scale 2 it fills row 10 alone with one.
                std::uint8_t* row = picture.data[plane] + static_cast<std::ptrdiff_t>(s / 2 * y) * picture.linesize[plane];
                if (s == 2) {
                    spreadRow<1>(attributes, Display::width, planes_[plane].data(), row);
                } else {
                    spreadRow<2>(attributes, Display::width, planes_[plane].data(), row);
                    std::memcpy(row + picture.linesize[plane], row, Display::width * 2);
                }
            }
            return;
        }
        // At an odd scale a chroma sample may cover pixels of two rows: the rows
        // that cover any of this row's luma rows, each made from the (up to four)
        // pixels it covers, with the rows kept from before.
        std::memcpy(attributes_.data() + y * Display::width, attributes, Display::width);
        // At scale 3, row 1 covers luma rows 3 to 5 and so chroma rows 1 and 2. Chroma row 1 also
        // covers luma row 2, which belongs to row 0, so it is made again whenever either of the
        // two rows is filled.
        for (int c = s * y / 2; c <= (s * y + s - 1) / 2; ++c) fillChromaRow(c, picture);
    }

private:
    void fillChromaRow(int c, AVFrame& picture) {
        const int s = scale_;
        // The two luma rows under chroma row c are 2c and 2c + 1; dividing by the scale gives
        // their rows in the show. For c = 1 at scale 3 these are rows 0 and 1.
        const std::uint8_t* top = attributes_.data() + (2 * c / s) * Display::width;
        const std::uint8_t* bottom = attributes_.data() + ((2 * c + 1) / s) * Display::width;
        const int chroma_width = s * Display::width / 2;
        for (int plane = 1; plane <= 2; ++plane) {
            const std::array<std::uint8_t, 16>& values = planes_[plane];
            std::uint8_t* row = picture.data[plane] + static_cast<std::ptrdiff_t>(c) * picture.linesize[plane];
            for (int j = 0; j < chroma_width; ++j) {
                const int left = 2 * j / s;
                const int right = (2 * j + 1) / s;
                // A pixel covering several of the four luma samples is counted once for each,
                // which weights the mean by area. Adding 2 rounds to the nearest: a sum of 403
                // gives 101, not 100.
                row[j] = static_cast<std::uint8_t>((values[top[left] & 15] + values[top[right] & 15] +
                                                    values[bottom[left] & 15] + values[bottom[right] & 15] + 2) / 4);
            }
        }
    }

    int scale_ = 2;
    bool subsampled_ = true;
    std::array<std::array<std::uint8_t, 16>, 3> planes_{};  // luma, Cb, Cr of each attribute
    // Holds the whole show, since a chroma row may need the row below before that has been filled;
    // it reads as attribute 0 until then and the sample is redone when the row arrives.
    std::vector<std::uint8_t> attributes_ = std::vector<std::uint8_t>(Display::width * Display::height, 0);
};

}  // namespace

VideoEncoding scaledYuvEncoding(const char* encoder, const VideoSettings& settings) {
    VideoEncoding video;
    video.encoder = encoder;
    video.width = settings.scale * Display::width;
    video.height = settings.scale * Display::height;
    // Has to agree with the planes fillRow writes: full-size chroma for 4:4:4, half-size in both
    // directions for 4:2:0.
    video.pixel_format = settings.chroma == Chroma::Yuv444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    video.colour_space = AVCOL_SPC_BT709;
    video.primaries = AVCOL_PRI_BT709;
    video.transfer = AVCOL_TRC_BT709;
    // FFmpeg's name for limited range, matching the 16 to 235 luma of yuvOf.
    video.range = AVCOL_RANGE_MPEG;
    video.chroma_location = AVCHROMA_LOC_CENTER;
    return video;
}

std::unique_ptr<PictureFill> makeScaledYuv(const VideoSettings& settings) {
    return std::make_unique<ScaledYuv>(settings);
}

std::unique_ptr<PictureFill> makeVideoPicture(const VideoSettings& settings) {
    return settings.look == Look::Crt ? makeCrtYuv(settings) : makeScaledYuv(settings);
}

}  // namespace dv
