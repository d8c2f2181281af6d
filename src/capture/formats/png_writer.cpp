#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "capture/capture.h"

namespace dv {

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 480;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Where libpng writes: the file, and the error number of the first write that
// failed. libpng's own messages are not printed; the error says what happened.
struct PngOutput {
    std::FILE* file = nullptr;
    int error = 0;
};

void writeBytes(png_structp png, png_bytep bytes, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fwrite(bytes, 1, length, output->file) != length) {
        output->error = errno;
        png_error(png, "write failed");
    }
}

void flushBytes(png_structp png) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fflush(output->file) != 0) {
        output->error = errno;
        png_error(png, "write failed");
    }
}

[[noreturn]] void stopWriting(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignoreWarning(png_structp, png_const_charp) {}

// The PNG could not be written: what is left of it goes (a half-written frame
// is no picture), and the error names the path and why.
[[noreturn]] void failPng(const std::string& path, int error) {
    std::remove(path.c_str());
    throw RecordError(path + ": cannot write the PNG: " +
                      (error != 0 ? std::strerror(error) : "the PNG library failed"));
}

}  // namespace

void writeIndexedPng(const std::string& path, const Frame& frame) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw RecordError(path + ": " + std::strerror(errno));

    PngOutput output{file.get()};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stopWriting, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw RecordError(path + ": out of memory for the PNG writer");
    }
    // Rows of 4-bit indices: two pixels a byte, the left one in the high nibble.
    std::vector<png_byte> rows(static_cast<std::size_t>(frame_width / 2) * frame_height);
    for (int y = 0; y < frame_height; ++y) {
        const std::uint8_t* in = frame.attributes + static_cast<std::size_t>(y) * frame_width;
        png_byte* out = rows.data() + static_cast<std::size_t>(y) * (frame_width / 2);
        for (int x = 0; x < frame_width; x += 2) {
            out[x / 2] = static_cast<png_byte>(((in[x] & 15) << 4) | (in[x + 1] & 15));
        }
    }
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t value = frame.palette[i];
        palette[i].red = eightBitChannel(value & 0xff);
        palette[i].green = eightBitChannel((value >> 8) & 0xff);
        palette[i].blue = eightBitChannel((value >> 16) & 0xff);
    }

    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.reset();
        failPng(path, output.error);
    }
    png_set_write_fn(png, &output, writeBytes, flushBytes);
    png_set_IHDR(png, info, frame_width, frame_height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < frame_height; ++y) {
        png_write_row(png, rows.data() + static_cast<std::size_t>(y) * (frame_width / 2));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    // What stdio still holds reaches the file here; a full disk may show only now.
    if (std::fclose(file.release()) != 0) failPng(path, errno);
}

}  // namespace dv
