/*
 * Unpacks the frame's palette into three channel values per entry once, so that the averaging
 * loops only look colours up. Each output pixel then sums the colours, not the attribute numbers,
 * of a 4 by 4 block.
 */
#include "platform/preview.h"

#include <array>

namespace dv {

Preview previewOf(const Frame& frame) {
    constexpr int source_width = Preview::width * 4;
    Preview preview{.time_ns = frame.time_ns, .rgb = std::vector<std::uint8_t>(Preview::width * Preview::height * 3)};
    std::array<std::array<std::uint32_t, 3>, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint32_t entry = frame.palette[i];
        colours[i] = {eightBitChannel(entry), eightBitChannel(entry >> 8), eightBitChannel(entry >> 16)};
    }
    std::uint8_t* out = preview.rgb.data();
    for (int y = 0; y < Preview::height; ++y) {
        for (int x = 0; x < Preview::width; ++x) {
            std::array<std::uint32_t, 3> sum{};
            for (int dy = 0; dy < 4; ++dy) {
                const std::uint8_t* in = frame.attributes + (y * 4 + dy) * source_width + x * 4;
                for (int dx = 0; dx < 4; ++dx) {
                    // The mask keeps the index inside the sixteen entries, whatever the attribute
                    // byte holds.
                    const std::array<std::uint32_t, 3>& colour = colours[in[dx] & 15];
                    for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                }
            }
            // Adding 8 rounds to the nearest: a sum of 23 gives 1, 24 gives 2.
            for (int c = 0; c < 3; ++c) *out++ = static_cast<std::uint8_t>((sum[c] + 8) / 16);
        }
    }
    return preview;
}

}  // namespace dv
