/*
 * Fills and copies runs of pixel bytes with the library's block functions.
 */
#include "platform/pixel_runs.h"

#include <cstring>

namespace dv {

void fillLongRun(std::uint8_t* first, std::uint8_t colour, int count) {
    std::memset(first, colour, static_cast<std::size_t>(count));
}

// Rows start Display::width bytes apart, whatever the count.
void fillLongRows(std::uint8_t* first, std::uint8_t colour, int count, int rows) {
    for (int y = 0; y < rows; ++y, first += Display::width) fillLongRun(first, colour, count);
}

// The two runs must not overlap.
void copyLongRun(std::uint8_t* destination, const std::uint8_t* source, int count) {
    std::memcpy(destination, source, static_cast<std::size_t>(count));
}

}  // namespace dv
