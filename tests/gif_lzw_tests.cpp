// The GIF writer's own LZW coder writes the codes giflib's encoder writes, for
// pictures of every shape: runs longer than the code table, noise that fills the
// table again and again, and both mixed.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/formats/gif_lzw.h"

namespace {

constexpr int code_size = 5;
constexpr std::uint8_t transparent = 16;

int append(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A one-image GIF of `pixels` (rows of up to 640), its codes from giflib or from
// GifLzw.
std::vector<std::uint8_t> gifOf(const std::vector<std::uint8_t>& pixels, bool own_codes) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append, &error);
    std::vector<GifColorType> colours(1 << code_size);
    ColorMapObject* map = GifMakeMapObject(1 << code_size, colours.data());
    const int width = static_cast<int>(std::min<std::size_t>(pixels.size(), 640));
    const int height = static_cast<int>(pixels.size()) / width;
    EXPECT_EQ(pixels.size() % width, 0u);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 6, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    if (own_codes) {
        dv::GifLzw lzw(code_size, transparent);
        const std::vector<std::uint8_t>& blocks = lzw.encode(pixels);
        for (std::size_t at = 0; at < blocks.size(); at += blocks[at] + 1u) {
            EXPECT_EQ(at == 0 ? EGifPutCode(gif, code_size, &blocks[at]) : EGifPutCodeNext(gif, &blocks[at]),
                      GIF_OK);
        }
        EXPECT_EQ(EGifPutCodeNext(gif, nullptr), GIF_OK);
    } else {
        std::vector<std::uint8_t> line = pixels;  // giflib masks it in place
        EXPECT_EQ(EGifPutLine(gif, line.data(), width * height), GIF_OK);
    }
    EGifCloseFile(gif, nullptr);
    GifFreeMapObject(map);
    return out;
}

TEST(GifLzw, WritesTheCodesOfGiflibsEncoder) {
    std::mt19937 random(7);
    const auto noise = [&](std::size_t count) {
        std::vector<std::uint8_t> pixels(count);
        for (std::uint8_t& pixel : pixels) pixel = static_cast<std::uint8_t>(random() % 17);
        return pixels;
    };
    // Runs of the transparent index with a few pixels between them, of lengths
    // around those at which the table holds the run.
    std::vector<std::uint8_t> runs;
    for (int length = 1; runs.size() < 400000; length += 37) {
        runs.insert(runs.end(), static_cast<std::size_t>(length), transparent);
        runs.push_back(static_cast<std::uint8_t>(length % 16));
        if (length % 5 == 0) runs.push_back(static_cast<std::uint8_t>(length % 3));
    }
    runs.resize(runs.size() / 640 * 640);
    std::vector<std::uint8_t> mixed = noise(640 * 50);
    mixed.insert(mixed.end(), 640 * 300, transparent);
    const std::vector<std::uint8_t> more = noise(640 * 50);
    mixed.insert(mixed.end(), more.begin(), more.end());

    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
        {"one pixel", {transparent}},
        {"one opaque pixel", {3}},
        {"all transparent", std::vector<std::uint8_t>(640 * 480, transparent)},
        {"all black", std::vector<std::uint8_t>(640 * 480, 0)},
        {"noise", noise(640 * 480)},
        {"runs", runs},
        {"noise, a long run, noise", mixed},
    };
    for (const auto& [name, pixels] : cases) {
        EXPECT_EQ(gifOf(pixels, true), gifOf(pixels, false)) << name;
    }
}

}  // namespace
