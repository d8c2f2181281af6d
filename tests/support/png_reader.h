/*
 * Turns a palette PNG into plain vectors through libpng, so that a test can compare indices and
 * colours directly. The file is opened, its header and palette are read, the row format is
 * settled, and then the rows go straight into the index vector. A file that cannot be opened, a
 * PNG of another colour type and a libpng error all come back as an empty optional.
 */
#pragma once
// Reads an indexed PNG back for tests: its palette and one index per pixel.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace dv::test {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> indices;  // row-major
};

inline std::optional<IndexedImage> readIndexedPng(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    IndexedImage image;
    // With no error handlers given, libpng reports an error by jumping back here, so this block is
    // the one place that cleans up after a failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return std::nullopt;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) longjmp(png_jmpbuf(png), 1);
    png_set_packing(png);  // one index a byte
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    // Makes the packing take effect before rows are read. A 640-pixel row of 4-bit indices is 320
    // bytes in the file but fills 640 bytes here, which is the size the vector is given.
    png_read_update_info(png, info);
    image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) png_read_row(png, image.indices.data() + y * image.width, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

}  // namespace dv::test
