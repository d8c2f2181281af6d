// Capturing and pasting blocks of pixels.
#include <algorithm>

#include "platform/display.h"
#include "platform/display_arguments.h"
#include "platform/pixel_runs.h"

namespace dv {

namespace {

// Screen := screen AND block, bitwise on the attributes.
void andRow(std::uint8_t* screen, const std::uint8_t* block, int count) {
    for (int i = 0; i < count; ++i) screen[i] &= block[i];
}

}  // namespace

DrawWork Display::captureBlock(float x1, float y1, float x2, float y2, BlockStore& store) {
    const int ax = wholeArgument(x1);
    const int ay = wholeArgument(y1);
    const int bx = wholeArgument(x2);
    const int by = wholeArgument(y2);
    const int left = std::min(ax, bx);
    const int right = std::max(ax, bx);
    const int top = std::min(ay, by);
    const int bottom = std::max(ay, by);
    // A block reaching off the screen has no pixels to take there: a bad argument.
    if (!onScreen(left, top) || !onScreen(right, bottom)) illegalFunctionCall();
    const int block_width = right - left + 1;
    const int block_height = bottom - top + 1;
    if (BlockStore::bytesNeeded(block_width, block_height) > store.capacityBytes()) {
        illegalFunctionCall();
    }
    std::uint8_t* block = store.reshape(block_width, block_height);
    const std::uint8_t* screen = row(top) + left;
    for (int y = top; y <= bottom; ++y, screen += width, block += block_width) {
        copyRun(block, screen, block_width);
    }
    // Reading the block moves as many pixels through the display as pasting it.
    return {.scattered_pixels = 0, .run_pixels = std::int64_t{block_width} * block_height};
}

DrawWork Display::pasteBlock(float x, float y, const BlockStore& store, PasteMode mode) {
    const int left = wholeArgument(x);
    const int top = wholeArgument(y);
    if (store.empty()) illegalFunctionCall();
    const int right = left + store.width() - 1;
    const int bottom = top + store.height() - 1;
    if (!onScreen(left, top) || !onScreen(right, bottom)) illegalFunctionCall();
    const int block_width = store.width();
    const std::uint8_t* source = store.pixels().data();
    std::uint8_t* screen = row(top) + left;
    for (int y = top; y <= bottom; ++y, screen += width, source += block_width) {
        if (mode == PasteMode::Copy) {
            copyRun(screen, source, block_width);
        } else {
            andRow(screen, source, block_width);
        }
    }
    return {.scattered_pixels = 0, .run_pixels = std::int64_t{block_width} * store.height()};
}

}  // namespace dv
