#pragma once
// Writes a GIF picture by picture with giflib: the first picture's palette is the
// global colour map, a picture with another palette carries a local one. Each
// picture after the first covers only the rectangle where the colours changed,
// and inside it the pixels that kept their colour are transparent, so that a
// mostly still show makes a small file. Each picture reaches the file before the
// next is begun; when a write fails (a full disk), the file is cut back to the
// last whole picture and ended there, so it stays a GIF that plays that far.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/formats/gif_lzw.h"
#include "capture/output_file.h"
#include "platform/display.h"

struct GifFileType;

namespace dv {

struct GifPicture {
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(Display::width * Display::height, 0);
    Display::Palette palette{};
};

class GifWriter {
public:
    // Creates the file; throws RecordError naming the path when it cannot.
    explicit GifWriter(std::string path);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds `picture`, shown for `delay_cs` hundredths of a second.
    void write(const GifPicture& picture, std::int64_t delay_cs);
    // Writes the trailer and closes the file.
    void close();

private:
    static int output(GifFileType* gif, const std::uint8_t* bytes, int length);
    [[noreturn]] void fail(const char* what);
    void check(bool ok, const char* what) { if (!ok) fail(what); }
    void writeHeader(const Display::Palette& palette);
    void writeImage(int left, int top, int width, int height, const std::uint8_t* pixels,
                    const Display::Palette& palette, bool transparent, std::int64_t delay_cs);
    bool flush();
    void endAtLastPicture();

    std::string path_;
    OutputFile file_;
    int fd_ = -1;
    GifFileType* gif_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    int write_errno_ = 0;
    std::uint64_t flushed_bytes_ = 0;  // bytes in the file
    std::uint64_t whole_bytes_ = 0;    // bytes up to the end of the last whole picture
    bool header_written_ = false;
    Display::Palette global_palette_{};
    GifPicture canvas_;  // what a viewer shows after the pictures written so far
    std::vector<std::uint8_t> changed_;  // the changed rectangle, transparent where unchanged
    GifLzw lzw_;
};

}  // namespace dv
