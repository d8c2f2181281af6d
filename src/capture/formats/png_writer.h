#pragma once
// Indexed PNGs of frames: 640 x 480, 4 bits a pixel, the frame's palette.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"

namespace dv {

// Encodes frames as PNG files in memory. One encoder writing many frames keeps
// the memory the PNG and zlib writers ask for (the same few blocks for every
// frame), so that a frame costs no fresh pages.
class PngEncoder {
public:
    PngEncoder() = default;
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The frame as the bytes of a PNG file, valid until the next call. Throws
    // RecordError when the PNG library fails.
    const std::vector<std::uint8_t>& encode(const Frame& frame);

    // The PNG library's allocator; `self` is the encoder.
    static void* allocate(void* self, std::size_t size);
    static void release(void* self, void* block);

private:
    std::vector<std::uint8_t> rows_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::pair<std::size_t, void*>> spare_;  // freed blocks by size
    std::vector<std::pair<void*, std::size_t>> taken_;  // blocks in use
};

// Writes `bytes` as the frame file at `path`, in a frame folder of the run's own
// (checkFrameFolder), never through a link. Throws RecordError naming the path
// and why when it cannot; a frame written only in part is removed.
void writeFrameFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace dv
