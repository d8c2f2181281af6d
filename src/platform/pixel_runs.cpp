#include "platform/pixel_runs.h"

#include <cstring>

namespace dv {

void fillLongRun(std::uint8_t* first, std::uint8_t colour, int count) {
    std::memset(first, colour, static_cast<std::size_t>(count));
}

void copyRun(std::uint8_t* destination, const std::uint8_t* source, int count) {
    std::memcpy(destination, source, static_cast<std::size_t>(count));
}

}  // namespace dv
