#include "capture/formats/crt_yuv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "capture/formats/crt_picture.h"
#include "capture/formats/video_palette.h"
#include "capture/formats/worker_threads.h"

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
constexpr int fixed(double value) { return static_cast<int>(value * one + (value < 0 ? -0.5 : 0.5)); }
constexpr Weights luma{fixed(219.0 / 255 * kr), fixed(219.0 / 255 * kg), fixed(219.0 / 255 * kb)};
constexpr Weights blue_difference{fixed(-224.0 / 255 * kr / (2 * (1 - kb))), fixed(-224.0 / 255 * kg / (2 * (1 - kb))),
                                  fixed(224.0 / 255 / 2)};
constexpr Weights red_difference{fixed(224.0 / 255 / 2), fixed(-224.0 / 255 * kg / (2 * (1 - kr))),
                                 fixed(-224.0 / 255 * kb / (2 * (1 - kr)))};

// Cb and Cr are summed together, one in each half of 64 bits, each channel's
// share biased so that the sum of up to 12 stays above 0 and below 2^32.
constexpr int chroma_bias = 1 << 23;
constexpr std::uint64_t halves(std::int64_t value) {
    return static_cast<std::uint64_t>(value) | static_cast<std::uint64_t>(value) << 32;
}

// What each channel of an output pixel adds to its luma and chroma, by the
// output row's place in its line, the channel, whether the column's stripe is
// the channel's own and the beam's value there (CrtRows::toneOf weighed): the
// sums of a pixel's (or a 2 x 2 block's) three channels, shifted down, are its
// samples, rounded and offset, as the weights of the whole pixel would make them.
class YuvTables {
public:
    explicit YuvTables(const CrtRows& rows) {
        for (int m = 0; m < rows.scale(); ++m) {
            for (int c = 0; c < 3; ++c) {
                for (int own = 0; own < 2; ++own) {
                    for (int v = 0; v < 256; ++v) {
                        const int o = rows.toneOf(m, own != 0, v);
                        const auto weight = [&](const Weights& w) { return c == 0 ? w.red : c == 1 ? w.green : w.blue; };
                        // The luma's offset and rounding ride on the red channel.
                        luma_[m][c][own][v] = weight(luma) * o + (c == 0 ? (16 << 16) + one / 2 : 0);
                        const auto biased = [&](const Weights& w) {
                            return static_cast<std::uint64_t>(weight(w) * o + chroma_bias);
                        };
                        chroma_[m][c][own][v] = biased(blue_difference) | biased(red_difference) << 32;
                    }
                }
            }
        }
    }

    // Columns `from` to `to` of row `m` of a line, from the line's beam values.
    void lumaRow(int m, const std::uint8_t* beam, int from, int to, std::uint8_t* out) const {
        const auto& t = luma_[m];
        const auto sample = [&](int stripe, int x) {
            const std::uint8_t* b = beam + 3 * x;
            out[x] = static_cast<std::uint8_t>((t[0][stripe == 0][b[0]] + t[1][stripe == 1][b[1]] + t[2][stripe == 2][b[2]]) >> 16);
        };
        // Column x's stripe is channel x % 3.
        inTriads(from, to, [&](int x) { sample(x % 3, x); }, [&](int x) {
            sample(0, x);
            sample(1, x + 1);
            sample(2, x + 2);
        });
    }

    // The same columns' Cb and Cr at full size (4:4:4).
    void chromaRow(int m, const std::uint8_t* beam, int from, int to, std::uint8_t* cb, std::uint8_t* cr) const {
        const auto& t = chroma_[m];
        constexpr std::uint64_t offset = halves(3 * chroma_bias - one / 2 - (128 << 16));
        const auto sample = [&](int stripe, int x) {
            const std::uint64_t sum = pixel(t, stripe, beam + 3 * x) - offset;
            cb[x] = static_cast<std::uint8_t>(sum >> 16);
            cr[x] = static_cast<std::uint8_t>(sum >> 48);
        };
        inTriads(from, to, [&](int x) { sample(x % 3, x); }, [&](int x) {
            sample(0, x);
            sample(1, x + 1);
            sample(2, x + 2);
        });
    }

    // Samples `from` to `to` of a row of 4:2:0 chroma from two output rows
    // (`m_top` of its line and `m_bottom` of its), each sample the mean of two
    // pixels across and two down.
    void chromaBlocks(int m_top, const std::uint8_t* top, int m_bottom, const std::uint8_t* bottom, int from, int to,
                      std::uint8_t* cb, std::uint8_t* cr) const {
        const Pixel upper(chroma_[m_top]);
        const Pixel lower(chroma_[m_bottom]);
        constexpr std::uint64_t offset = halves(12 * chroma_bias - 2 * one - (128 << 18));
        const auto block = [&](int stripe, int next, int j) {
            const int i = 6 * j;
            const std::uint64_t sum = upper.at(stripe, top + i) + upper.at(next, top + i + 3) +
                                      lower.at(stripe, bottom + i) + lower.at(next, bottom + i + 3) - offset;
            cb[j] = static_cast<std::uint8_t>(sum >> 18);
            cr[j] = static_cast<std::uint8_t>(sum >> 50);
        };
        // Three blocks cover the stripes twice.
        inTriads(from, to, [&](int j) { block(2 * j % 3, (2 * j + 1) % 3, j); }, [&](int j) {
            block(0, 1, j);
            block(2, 0, j + 1);
            block(1, 2, j + 2);
        });
    }

private:
    // single(i) for each i from `from` to `to`, as triad(i) for the three from
    // each multiple of 3.
    template <typename Single, typename Triad>
    static void inTriads(int from, int to, const Single& single, const Triad& triad) {
        int i = from;
        for (; i < to && i % 3 != 0; ++i) single(i);
        for (; i + 3 <= to; i += 3) triad(i);
        for (; i < to; ++i) single(i);
    }

    using ChromaTable = std::array<std::array<std::array<std::uint64_t, 256>, 2>, 3>;
    static std::uint64_t pixel(const ChromaTable& t, int stripe, const std::uint8_t* beam) {
        return t[0][stripe == 0][beam[0]] + t[1][stripe == 1][beam[1]] + t[2][stripe == 2][beam[2]];
    }
    // One row's tables, by the column's stripe: a pixel's Cb and Cr summed.
    struct Pixel {
        explicit Pixel(const ChromaTable& t) : table(t) {}
        std::uint64_t at(int stripe, const std::uint8_t* beam) const { return pixel(table, stripe, beam); }
        const ChromaTable& table;
    };

    std::array<std::array<std::array<std::array<int, 256>, 2>, 3>, CrtRows::max_scale> luma_{};
    std::array<ChromaTable, CrtRows::max_scale> chroma_{};
};

// The rows are made in parts of this many source rows, on a few threads: a
// frame of the light burst or the rain changes all of them, one of the night
// sky a few here and there. A part starts at a multiple of it (an even row, so
// that at scale 3 no chroma row of 4:2:0 covers rows of two parts).
constexpr int part_rows = 16;
constexpr int helper_threads = 3;

class CrtYuv final : public PictureFill {
public:
    explicit CrtYuv(const VideoSettings& settings)
        : rows_(settings.scale),
          subsampled_(settings.chroma == Chroma::Yuv420),
          width_(settings.scale * crt_width),
          tables_(rows_),
          workers_(helper_threads) {}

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
        std::fill(changed_.begin(), changed_.end(), false);
        std::vector<std::pair<int, int>> parts;
        for (int y = 0; y < crt_height; ++y) {
            if (!affected[y]) continue;
            if (!parts.empty() && parts.back().second == y && y % part_rows != 0) parts.back().second = y + 1;
            else parts.emplace_back(y, y + 1);
        }
        workers_.run(parts.size(), [&](std::size_t i) { makeRows(parts[i].first, parts[i].second, picture); });
    }

private:
    using Spans = std::vector<std::pair<int, int>>;

    // A line's beam values, and the output columns where any of them is lit,
    // in order: elsewhere the beam is black and so is each of the line's rows.
    struct Line {
        int y = -1;
        std::array<std::uint8_t, 3 * crt_width * CrtRows::max_scale> beam;
        Spans lit;
    };

    void prepare(Line& line, int y) const {
        line.y = y;
        rows_.beam(glowed_.data(), y, line.beam.data());
        line.lit.clear();
        const std::uint8_t* row = glowed_.data() + y * 3 * crt_width;
        const int scale = rows_.scale();
        for (int x = 0; x < crt_width; ++x) {
            if ((row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) == 0) continue;
            // The beam blends a pixel with its neighbours; a short gap between lit
            // stretches is drawn with them.
            const int from = scale * std::max(x - 1, 0);
            const int to = scale * std::min(x + 2, crt_width);
            if (!line.lit.empty() && from <= line.lit.back().second + 2 * scale) line.lit.back().second = to;
            else line.lit.emplace_back(from, to);
        }
    }

    // `fill` for the stretches of `spans`, `value` between them, over `width` samples.
    template <typename Fill>
    static void drawSpans(const Spans& spans, int width, std::uint8_t* out, std::uint8_t value, const Fill& fill) {
        int done = 0;
        for (const auto& [from, to] : spans) {
            std::memset(out + done, value, static_cast<std::size_t>(from - done));
            fill(from, to);
            done = to;
        }
        std::memset(out + done, value, static_cast<std::size_t>(width - done));
    }

    // Source rows `first` to `end` of the picture: their glow, then their output
    // rows in YUV, with the chroma rows of 4:2:0 that cover any of them (made
    // from an output row either side where they reach out of the part).
    void makeRows(int first, int end, AVFrame& picture) {
        mixCrtGlow(rgb_.data(), glowed_.data(), first, end);
        const int scale = rows_.scale();
        const int top = scale * first;
        const int bottom = scale * end;
        // The last two lines, by the line's parity.
        std::array<Line, 2> lines;
        const auto lineOf = [&](int r) -> const Line& {
            Line& line = lines[r / scale % 2];
            if (line.y != r / scale) prepare(line, r / scale);
            return line;
        };
        const int from = subsampled_ ? top - top % 2 : top;
        const int to = subsampled_ ? bottom + bottom % 2 : bottom;
        const Line* above = nullptr;
        Spans both;
        Spans blocks;
        for (int r = from; r < to; ++r) {
            const Line& line = lineOf(r);
            const std::uint8_t* beam = line.beam.data();
            const int m = r % scale;
            if (r >= top && r < bottom) {
                std::uint8_t* luma_row = rowOf(picture, 0, r);
                drawSpans(line.lit, width_, luma_row, 16, [&](int a, int b) { tables_.lumaRow(m, beam, a, b, luma_row); });
                if (!subsampled_) {
                    std::uint8_t* cb = rowOf(picture, 1, r);
                    std::uint8_t* cr = rowOf(picture, 2, r);
                    drawSpans(line.lit, width_, cb, 128, [&](int a, int b) { tables_.chromaRow(m, beam, a, b, cb, cr); });
                    drawSpans(line.lit, width_, cr, 128, [](int, int) {});
                }
            }
            if (subsampled_ && r % 2 == 1) {
                // The blocks that cover a lit column of either row.
                both.clear();
                std::merge(above->lit.begin(), above->lit.end(), line.lit.begin(), line.lit.end(), std::back_inserter(both));
                blocks.clear();
                for (const auto& [a, b] : both) {
                    if (!blocks.empty() && a / 2 <= blocks.back().second) blocks.back().second = std::max(blocks.back().second, (b + 1) / 2);
                    else blocks.emplace_back(a / 2, (b + 1) / 2);
                }
                std::uint8_t* cb = rowOf(picture, 1, r / 2);
                std::uint8_t* cr = rowOf(picture, 2, r / 2);
                drawSpans(blocks, width_ / 2, cb, 128, [&](int a, int b) {
                    tables_.chromaBlocks((r - 1) % scale, above->beam.data(), m, beam, a, b, cb, cr);
                });
                drawSpans(blocks, width_ / 2, cr, 128, [](int, int) {});
            }
            above = &line;
        }
    }

    static std::uint8_t* rowOf(AVFrame& picture, int plane, int row) {
        return picture.data[plane] + static_cast<std::ptrdiff_t>(row) * picture.linesize[plane];
    }

    CrtRows rows_;
    bool subsampled_;
    int width_;
    YuvTables tables_;
    std::array<Rgb, 16> colours_{};
    std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(3 * crt_width * crt_height, 0);
    std::vector<std::uint8_t> glowed_ = std::vector<std::uint8_t>(3 * crt_width * crt_height, 0);
    std::vector<bool> changed_ = std::vector<bool>(crt_height, false);
    WorkerThreads workers_;
};

}  // namespace

std::unique_ptr<PictureFill> makeCrtYuv(const VideoSettings& settings) {
    return std::make_unique<CrtYuv>(settings);
}

}  // namespace dv
