#include "capture/formats/crt_yuv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "capture/formats/crt_picture.h"
#include "capture/formats/video_palette.h"

namespace dv {

namespace {

// BT.709 in limited range as fixed-point weights of R, G and B (65536ths).
struct Weights {
    int red;
    int green;
    int blue;
};
constexpr double kr = 0.2126;
constexpr double kb = 0.0722;
constexpr double kg = 1 - kr - kb;
constexpr int one = 65536;
int fixed(double value) { return static_cast<int>(std::lround(value * one)); }
const Weights luma{fixed(219.0 / 255 * kr), fixed(219.0 / 255 * kg), fixed(219.0 / 255 * kb)};
const Weights blue_difference{fixed(-224.0 / 255 * kr / (2 * (1 - kb))), fixed(-224.0 / 255 * kg / (2 * (1 - kb))),
                              fixed(224.0 / 255 / 2)};
const Weights red_difference{fixed(224.0 / 255 / 2), fixed(-224.0 / 255 * kg / (2 * (1 - kr))),
                             fixed(-224.0 / 255 * kb / (2 * (1 - kr)))};

// `offset` plus the weighted sum of 2^`shift` pixels' summed channels, rounded.
std::uint8_t weighed(const Weights& w, int red, int green, int blue, int shift, int offset) {
    const int half = (one << shift) / 2;
    const int value = offset + ((w.red * red + w.green * green + w.blue * blue + half) >> (16 + shift));
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Rows are made on a few threads when many changed: a frame of the light
// burst or the rain changes all of them.
constexpr int threads = 4;
constexpr int rows_per_thread_at_least = 32;

class CrtYuv final : public PictureFill {
public:
    explicit CrtYuv(const VideoSettings& settings)
        : rows_(settings.scale),
          subsampled_(settings.chroma == Chroma::Yuv420),
          width_(settings.scale * crt_width),
          height_(settings.scale * crt_height),
          look_(static_cast<std::size_t>(width_) * height_ * 3) {}

    void setPalette(const std::uint32_t* palette) override {
        for (int a = 0; a < 16; ++a) colours_[a] = rgbOf(palette[a]);
    }

    void fillRow(const std::uint8_t* attributes, int y, AVFrame&) override {
        std::uint8_t* row = rgb_.data() + y * 3 * crt_width;
        for (int x = 0; x < crt_width; ++x) {
            const Rgb& colour = colours_[attributes[x] & 15];
            row[3 * x] = colour.red;
            row[3 * x + 1] = colour.green;
            row[3 * x + 2] = colour.blue;
        }
        changed_[y] = true;
    }

    void finishPicture(AVFrame& picture) override {
        // A changed row changes the glow two rows either side.
        std::vector<bool> affected(crt_height, false);
        for (int y = 0; y < crt_height; ++y) {
            if (!changed_[y]) continue;
            for (int k = std::max(y - 2, 0); k <= std::min(y + 2, crt_height - 1); ++k) affected[k] = true;
        }
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < crt_height; ++y) {
            if (!affected[y]) continue;
            if (!runs.empty() && runs.back().second == y) runs.back().second = y + 1;
            else runs.emplace_back(y, y + 1);
        }
        std::fill(changed_.begin(), changed_.end(), false);
        int rows = 0;
        for (const auto& [first, end] : runs) rows += end - first;
        if (rows == 0) return;
        // Split the rows into parts of about equal size.
        const int parts = std::clamp(rows / rows_per_thread_at_least, 1, threads);
        std::vector<std::pair<int, int>> pieces;
        const int share = (rows + parts - 1) / parts;
        for (auto [first, end] : runs) {
            while (first < end) {
                const int size = std::min(end - first, share);
                pieces.emplace_back(first, first + size);
                first += size;
            }
        }
        parallel(parts, pieces.size(), [&](std::size_t i) { drawRows(pieces[i].first, pieces[i].second); });
        // Then the pieces' rows in YUV, split where no chroma row of 4:2:0
        // covers rows of two pieces.
        const int scale = rows_.scale();
        const auto even = [](int row) { return row - row % 2; };
        parallel(parts, pieces.size(), [&](std::size_t i) {
            const auto [first, end] = pieces[i];
            const bool after = i > 0 && pieces[i - 1].second == first;
            const bool before = i + 1 < pieces.size() && pieces[i + 1].first == end;
            const int from = after ? even(scale * first) : scale * first;
            const int to = before ? even(scale * end) : scale * end;
            toYuv(from, to, picture);
        });
    }

private:
    // body(i) for i below `count`, on `parts` threads.
    template <typename Body>
    static void parallel(int parts, std::size_t count, const Body& body) {
        const auto work = [&](std::size_t from) {
            for (std::size_t i = from; i < count; i += static_cast<std::size_t>(parts)) body(i);
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < parts; ++t) helpers.emplace_back(work, static_cast<std::size_t>(t));
        work(0);
        for (std::thread& helper : helpers) helper.join();
    }

    void drawRows(int first, int end) {
        mixCrtGlow(rgb_.data(), glowed_.data(), first, end);
        const std::ptrdiff_t pitch = 3 * width_;
        for (int y = first; y < end; ++y) {
            rows_.draw(glowed_.data(), y, look_.data() + static_cast<std::ptrdiff_t>(rows_.scale() * y) * pitch, pitch);
        }
    }

    void toYuv(int first, int end, AVFrame& picture) {
        const std::ptrdiff_t pitch = 3 * width_;
        for (int y = first; y < end; ++y) {
            const std::uint8_t* from = look_.data() + y * pitch;
            std::uint8_t* out = picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0];
            for (int x = 0; x < width_; ++x, from += 3) out[x] = weighed(luma, from[0], from[1], from[2], 0, 16);
            if (subsampled_) continue;
            from = look_.data() + y * pitch;
            std::uint8_t* cb = picture.data[1] + static_cast<std::ptrdiff_t>(y) * picture.linesize[1];
            std::uint8_t* cr = picture.data[2] + static_cast<std::ptrdiff_t>(y) * picture.linesize[2];
            for (int x = 0; x < width_; ++x, from += 3) {
                cb[x] = weighed(blue_difference, from[0], from[1], from[2], 0, 128);
                cr[x] = weighed(red_difference, from[0], from[1], from[2], 0, 128);
            }
        }
        if (!subsampled_) return;
        for (int c = first / 2; c < (end + 1) / 2; ++c) {
            const std::uint8_t* top = look_.data() + 2 * c * pitch;
            const std::uint8_t* bottom = top + pitch;
            std::uint8_t* cb = picture.data[1] + static_cast<std::ptrdiff_t>(c) * picture.linesize[1];
            std::uint8_t* cr = picture.data[2] + static_cast<std::ptrdiff_t>(c) * picture.linesize[2];
            for (int j = 0; j < width_ / 2; ++j, top += 6, bottom += 6) {
                const int red = top[0] + top[3] + bottom[0] + bottom[3];
                const int green = top[1] + top[4] + bottom[1] + bottom[4];
                const int blue = top[2] + top[5] + bottom[2] + bottom[5];
                cb[j] = weighed(blue_difference, red, green, blue, 2, 128);
                cr[j] = weighed(red_difference, red, green, blue, 2, 128);
            }
        }
    }

    CrtRows rows_;
    bool subsampled_;
    int width_;
    int height_;
    std::array<Rgb, 16> colours_{};
    std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(3 * crt_width * crt_height, 0);
    std::vector<std::uint8_t> glowed_ = std::vector<std::uint8_t>(3 * crt_width * crt_height, 0);
    std::vector<std::uint8_t> look_;  // the look at the video's size, RGB
    std::vector<bool> changed_ = std::vector<bool>(crt_height, false);
};

}  // namespace

std::unique_ptr<PictureFill> makeCrtYuv(const VideoSettings& settings) {
    return std::make_unique<CrtYuv>(settings);
}

}  // namespace dv
