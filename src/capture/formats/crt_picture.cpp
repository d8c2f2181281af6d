#include "capture/formats/crt_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace dv {

namespace {

constexpr std::array<int, 5> glow_taps{1, 4, 6, 4, 1};

// The beam's value between a pixel and its right-hand neighbour at `fraction`
// of the way from the one's centre to the other's: the weight of the neighbour.
double beamWeight(double fraction) {
    return std::clamp((fraction - 0.5) * CrtLook::beam_sharpness + 0.5, 0.0, 1.0);
}

// How much of the scanline's swing a pixel `height` lines tall sees: the mean
// of cos(2 pi t) over the pixel relative to its value at the pixel's centre.
double scanlineFootprint(double height) {
    const double half_turn = std::numbers::pi * height;
    return std::sin(half_turn) / half_turn;
}

// A beam value q (0-1) at `phase` (cos(2 pi t) times the footprint, t from the
// line's centre) in a column whose stripe is (or is not) this channel's.
double tone(double q, double phase, bool own_stripe) {
    const double s = q * (1 + CrtLook::scanline_depth * (1 - q) * phase);
    return s * (1 + CrtLook::mask_depth * (1 - s) * (own_stripe ? 2 : -1));
}

std::uint8_t byteOf(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

}  // namespace

void mixCrtGlow(const std::uint8_t* rgb, std::uint8_t* glowed, int first_row, int end_row) {
    constexpr int row_values = 3 * crt_width;
    // Rows blurred across (weights summing to 16) for the rows the blur down
    // reads; the edge pixel stands in for the two beyond it, as an edge row does
    // for the rows beyond it.
    const int blurred_first = std::max(first_row - 2, 0);
    const int blurred_end = std::min(end_row + 2, crt_height);
    std::vector<int> across(static_cast<std::size_t>((blurred_end - blurred_first) * row_values));
    std::array<int, row_values + 12> padded;
    for (int y = blurred_first; y < blurred_end; ++y) {
        const std::uint8_t* row = rgb + y * row_values;
        for (int i = 0; i < 6; ++i) {
            padded[i] = row[i % 3];
            padded[row_values + 6 + i] = row[row_values - 3 + i % 3];
        }
        for (int i = 0; i < row_values; ++i) padded[i + 6] = row[i];
        int* out = across.data() + (y - blurred_first) * row_values;
        const int* in = padded.data() + 6;
        for (int i = 0; i < row_values; ++i) {
            out[i] = glow_taps[0] * in[i - 6] + glow_taps[1] * in[i - 3] + glow_taps[2] * in[i] +
                     glow_taps[3] * in[i + 3] + glow_taps[4] * in[i + 6];
        }
    }
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* row = rgb + y * row_values;
        std::uint8_t* out = glowed + y * row_values;
        std::array<const int*, 5> rows{};
        for (int k = 0; k < 5; ++k) {
            rows[k] = across.data() + (std::clamp(y + k - 2, 0, crt_height - 1) - blurred_first) * row_values;
        }
        for (int i = 0; i < row_values; ++i) {
            const int blurred = glow_taps[0] * rows[0][i] + glow_taps[1] * rows[1][i] + glow_taps[2] * rows[2][i] +
                                glow_taps[3] * rows[3][i] + glow_taps[4] * rows[4][i];
            // (4 - g) quarters of the pixel and g quarters of the blur (256ths).
            const int mixed = (4 - CrtLook::glow_quarters) * 256 * row[i] + CrtLook::glow_quarters * blurred;
            out[i] = static_cast<std::uint8_t>((mixed + 512) >> 10);
        }
    }
}

void drawCrtReference(const std::uint8_t* glowed, int width, int height, std::uint8_t* out) {
    const double footprint = scanlineFootprint(static_cast<double>(crt_height) / height);
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) * crt_height / height;
        const int line = std::min(static_cast<int>(v), crt_height - 1);
        const double phase = footprint * std::cos(2 * std::numbers::pi * (v - std::floor(v) - 0.5));
        const std::uint8_t* row = glowed + line * 3 * crt_width;
        for (int x = 0; x < width; ++x) {
            const double p = (x + 0.5) * crt_width / width - 0.5;
            const int left = static_cast<int>(std::floor(p));
            const double w = beamWeight(p - left);
            const std::uint8_t* a = row + 3 * std::clamp(left, 0, crt_width - 1);
            const std::uint8_t* b = row + 3 * std::clamp(left + 1, 0, crt_width - 1);
            for (int c = 0; c < 3; ++c) {
                const double q = (a[c] + (b[c] - a[c]) * w) / 255;
                out[(static_cast<std::size_t>(y) * width + x) * 3 + c] = byteOf(tone(q, phase, x % 3 == c));
            }
        }
    }
}

CrtRows::CrtRows(int scale) : scale_(std::clamp(scale, 1, max_scale)) {
    const double footprint = scanlineFootprint(1.0 / scale_);
    for (int j = 0; j < scale_; ++j) {
        const double p = (j + 0.5) / scale_ - 0.5;
        const int left = static_cast<int>(std::floor(p));
        left_[j] = left;
        weight_[j] = static_cast<int>(std::lround(beamWeight(p - left) * 256));
        const double phase = footprint * std::cos(2 * std::numbers::pi * p);
        for (int own = 0; own < 2; ++own) {
            for (int q = 0; q < 256; ++q) tone_[j][own][q] = byteOf(tone(q / 255.0, phase, own != 0));
        }
    }
}

void CrtRows::beam(const std::uint8_t* glowed, int y, std::uint8_t* out) const {
    const int s = scale_;
    // The line with its edge pixels once more beyond each end: pixels -1 to 640.
    std::array<std::uint8_t, 3 * (crt_width + 2)> line;
    const std::uint8_t* row = glowed + y * 3 * crt_width;
    std::copy_n(row, 3, line.begin());
    std::copy_n(row, 3 * crt_width, line.begin() + 3);
    std::copy_n(row + 3 * (crt_width - 1), 3, line.end() - 3);
    for (int j = 0; j < s; ++j) {
        const std::uint8_t* a = line.data() + 3 * (1 + left_[j]);
        const std::uint8_t* b = a + 3;
        const int w = weight_[j];
        std::uint8_t* to = out + 3 * j;
        for (int x = 0; x < crt_width; ++x, a += 3, b += 3, to += 3 * s) {
            for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((a[c] * (256 - w) + b[c] * w + 128) >> 8);
        }
    }
}

void CrtRows::shade(const std::uint8_t* beam, int m, std::uint8_t* out) const {
    const auto& tones = tone_[m];
    const int columns = scale_ * crt_width;
    const std::uint8_t* from = beam;
    std::uint8_t* to = out;
    // Column x's stripe is channel x % 3.
    for (int x = 0; x + 3 <= columns; x += 3, from += 9, to += 9) {
        to[0] = tones[1][from[0]]; to[1] = tones[0][from[1]]; to[2] = tones[0][from[2]];
        to[3] = tones[0][from[3]]; to[4] = tones[1][from[4]]; to[5] = tones[0][from[5]];
        to[6] = tones[0][from[6]]; to[7] = tones[0][from[7]]; to[8] = tones[1][from[8]];
    }
    for (int x = columns - columns % 3; x < columns; ++x, from += 3, to += 3) {
        for (int c = 0; c < 3; ++c) to[c] = tones[x % 3 == c][from[c]];
    }
}

void CrtRows::draw(const std::uint8_t* glowed, int y, std::uint8_t* out, std::ptrdiff_t pitch) const {
    std::array<std::uint8_t, 3 * crt_width * max_scale> values;
    beam(glowed, y, values.data());
    for (int m = 0; m < scale_; ++m) shade(values.data(), m, out + m * pitch);
}

}  // namespace dv
