// A packed picture: each run of one attribute as two bytes, its length less one
// (runs of up to 256 pixels) and the attribute.
#include <cstring>

#include "platform/display.h"

namespace dv {

std::vector<std::uint8_t> Display::packPicture() {
    std::vector<std::uint8_t> runs;
    const std::uint8_t* at = pixels_.data();
    const std::uint8_t* const end = at + pixels_.size();
    while (at != end) {
        const std::uint8_t attribute = *at;
        const std::uint8_t* const limit = end - at > 256 ? at + 256 : end;
        const std::uint8_t* next = at + 1;
        while (next != limit && *next == attribute) ++next;
        runs.push_back(static_cast<std::uint8_t>(next - at - 1));
        runs.push_back(attribute);
        at = next;
    }
    runs.shrink_to_fit();
    std::vector<std::uint8_t>().swap(pixels_);
    return runs;
}

void Display::unpackPicture(const std::vector<std::uint8_t>& runs) {
    pixels_.resize(static_cast<std::size_t>(width) * height);
    std::uint8_t* at = pixels_.data();
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
        const std::size_t count = runs[i] + 1u;
        std::memset(at, runs[i + 1], count);
        at += count;
    }
}

}  // namespace dv
