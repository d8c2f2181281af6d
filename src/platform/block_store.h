#pragma once
// A captured rectangle of pixels with its size, as `captureBlock` fills it and
// `pasteBlock` draws it. The capacity is the room the show gave the store, in
// bytes; a w x h block needs 4 + 4 * h * ceil(w / 8) of them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dv {

enum class PasteMode { Copy, And };

class BlockStore {
public:
    // `name` identifies the store in traces and replay scripts.
    BlockStore(std::string name, std::int32_t capacity_bytes)
        : name_(std::move(name)), capacity_bytes_(capacity_bytes) {}

    static std::int64_t bytesNeeded(std::int64_t width, std::int64_t height) {
        return 4 + 4 * height * ((width + 7) / 8);
    }

    const std::string& name() const { return name_; }
    std::int32_t capacityBytes() const { return capacity_bytes_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Replaces the contents; the display checks the capacity before it calls this.
    void assign(int width, int height, std::vector<std::uint8_t> pixels) {
        width_ = width;
        height_ = height;
        pixels_ = std::move(pixels);
    }

    // Makes room for a width x height block, reusing the memory the store already
    // has, and returns its pixels to fill, row-major.
    std::uint8_t* reshape(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.resize(static_cast<std::size_t>(width) * height);
        return pixels_.data();
    }

private:
    std::string name_;
    std::int32_t capacity_bytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;  // row-major attributes, width_ * height_
};

}  // namespace dv
