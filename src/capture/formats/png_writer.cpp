/*
 * Packs a frame into a 4-bit indexed PNG held in memory and puts PNG bytes on disk in one of two
 * ways. encode fills the pixel rows and the palette, then libpng pushes its output through
 * appendBytes into the encoder's buffer and takes its memory through allocate and release, which
 * recycle blocks from frame to frame. writeFrameFile writes bytes straight to their final path and
 * unlinks the file on failure, while writeIndexedPng encodes a single frame and writes it through
 * an OutputFile that is committed last.
 */
#include "capture/formats/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/output_file.h"

namespace dv {

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr int row_bytes = frame_width / 2;
constexpr std::size_t idat_bytes = 64 * 1024;  // the IDAT chunks' size

// libpng delivers the file in pieces; the io pointer is the vector given to png_set_write_fn, so
// the pieces join up there in order.
void appendBytes(png_structp png, png_bytep bytes, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

void flushNothing(png_structp) {}

// libpng's error handler must not return. The jump lands at the setjmp in encode, which frees the
// write struct and throws from there, so no C++ exception passes through the C library.
[[noreturn]] void stopWriting(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignoreWarning(png_structp, png_const_charp) {}

png_voidp pngAllocate(png_structp png, png_alloc_size_t size) {
    return PngEncoder::allocate(png_get_mem_ptr(png), size);
}

void pngRelease(png_structp png, png_voidp block) { PngEncoder::release(png_get_mem_ptr(png), block); }

// Writes all of `bytes`; the error number when a write failed, else 0.
int writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: after 100 of 300, the next round offers the 200
        // from offset 100.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            // A signal came before anything was written, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

[[noreturn]] void failPng(const std::string& path, int error) {
    throw RecordError(path + ": cannot write the PNG: " + std::strerror(error));
}

}  // namespace

PngEncoder::~PngEncoder() {
    // release only moves blocks to the spare list, so the encoder owns both lists until it dies.
    for (const auto& [size, block] : spare_) std::free(block);
    for (const auto& [block, size] : taken_) std::free(block);
}

void* PngEncoder::allocate(void* self, std::size_t size) {
    auto* encoder = static_cast<PngEncoder*>(self);
    void* block = nullptr;
    // Only a block of exactly the requested size is reused, so the size noted with a block stays
    // its true one.
    const auto spare = std::find_if(encoder->spare_.begin(), encoder->spare_.end(),
                                    [&](const auto& entry) { return entry.first == size; });
    if (spare != encoder->spare_.end()) {
        block = spare->second;
        encoder->spare_.erase(spare);
    } else {
        block = std::malloc(size);
        if (block == nullptr) return nullptr;
    }
    encoder->taken_.emplace_back(block, size);
    return block;
}

void PngEncoder::release(void* self, void* block) {
    if (block == nullptr) return;
    auto* encoder = static_cast<PngEncoder*>(self);
    const auto taken = std::find_if(encoder->taken_.begin(), encoder->taken_.end(),
                                    [&](const auto& entry) { return entry.first == block; });
    if (taken == encoder->taken_.end()) {
        std::free(block);
        return;
    }
    // The size is read through the iterator before erase makes it invalid.
    encoder->spare_.emplace_back(taken->second, block);
    encoder->taken_.erase(taken);
}

const std::vector<std::uint8_t>& PngEncoder::encode(const Frame& frame) {
    // Rows of 4-bit indices: two pixels a byte, the left one in the high nibble.
    rows_.resize(static_cast<std::size_t>(row_bytes) * frame_height);
    const std::uint8_t* in = frame.attributes;
    std::uint8_t* out = rows_.data();
    const std::size_t count = rows_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indices 3 and 12 become 0x3C. The mask keeps a larger attribute from spilling into its
        // neighbour, and as the width is even no row ends in half a byte, so the frame can be
        // packed as one run.
        out[i] = static_cast<std::uint8_t>(((in[2 * i] & 15) << 4) | (in[2 * i + 1] & 15));
    }
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t value = frame.palette[i];
        // Red sits in the lowest byte of a palette entry, then green, then blue.
        palette[i].red = eightBitChannel(value & 0xff);
        palette[i].green = eightBitChannel((value >> 8) & 0xff);
        palette[i].blue = eightBitChannel((value >> 16) & 0xff);
    }

    // Clearing keeps the capacity, so later frames of similar size need no new buffer.
    bytes_.clear();
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, stopWriting,
                                                ignoreWarning, this, pngAllocate, pngRelease);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw RecordError("out of memory for the PNG writer");
    }
    // An error in the libpng calls below comes back here as a second, nonzero return; the jump
    // target has to be set before the first of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw RecordError("the PNG library failed");
    }
    png_set_write_fn(png, &bytes_, appendBytes, flushNothing);
    png_set_IHDR(png, info, frame_width, frame_height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    // The frames are long runs of one colour with little else: run-length
    // matches alone (Z_RLE) find nearly all there is to find at a fraction of
    // the default level's time, and filters do nothing for 4-bit indices.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    // A frame that deflates to less than this leaves as a single IDAT chunk; the raw rows come to
    // 153600 bytes.
    png_set_compression_buffer_size(png, idat_bytes);
    png_write_info(png, info);
    for (int y = 0; y < frame_height; ++y) {
        png_write_row(png, rows_.data() + static_cast<std::size_t>(y) * row_bytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes_;
}

void writeFrameFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; an
    // existing regular file is emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw RecordError(path + ": " + std::strerror(errno));
    int error = writeAll(fd, bytes);
    // A full disk may show only when the file is closed.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        // A half-written frame is no picture.
        ::unlink(path.c_str());
        // The saved number is reported, since unlink may have changed errno.
        failPng(path, error);
    }
}

void writeIndexedPng(const std::string& path, const Frame& frame) {
    // The encoder stands outside the try block because `bytes` points into its buffer until the
    // file is written.
    PngEncoder encoder;
    const std::vector<std::uint8_t>* bytes = nullptr;
    try {
        bytes = &encoder.encode(frame);
    } catch (const RecordError& error) {
        throw RecordError(path + ": cannot write the PNG: " + error.what());
    }
    // Opened only after encoding has succeeded, so a frame that cannot be encoded leaves the path
    // untouched.
    OutputFile file(path);
    if (const int error = writeAll(file.fd(), *bytes); error != 0) failPng(path, error);
    file.commit();
}

}  // namespace dv
