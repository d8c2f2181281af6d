#pragma once
// The emulated VGA screen in mode 12h: 640 x 480 attributes (0-15), a 16-entry
// palette of 6-bit channels, the drawing primitives, and the 80 x 30 text grid
// drawn on the same pixels. Pure software with no notion of time: each primitive
// reports how many pixels it wrote so that the machine can charge for them.
//
// Coordinates, radii and colours arrive as singles and are converted with
// toWhole (nearest, ties to even, "Overflow" outside 16 bits). Faults are thrown
// as PlatformFault.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/block_store.h"

namespace dv {

// Pixels a primitive wrote, by how the VGA hardware would have written them:
// scattered pixels one at a time, run pixels in horizontal spans.
struct DrawWork {
    std::int64_t scattered_pixels = 0;
    std::int64_t run_pixels = 0;
};

// Working types of the display's algorithms.
// A pixel offset from an ellipse's centre: dx to the right, dy upwards.
struct PixelOffset {
    int dx = 0;
    int dy = 0;
    bool operator==(const PixelOffset&) const = default;
};
// A stretch of row y from x1 to x2 still to be filled, reached from row y - dy.
struct FillSpan {
    int x1 = 0;
    int x2 = 0;
    int y = 0;
    int dy = 0;
};

// Working storage of an algorithm, reused from call to call. It holds nothing
// between calls, so a copy of its owner starts with empty storage of its own and
// an assignment keeps the storage it has.
template <typename T>
class Scratch : public std::vector<T> {
public:
    Scratch() = default;
    Scratch(const Scratch&) : std::vector<T>() {}
    Scratch& operator=(const Scratch&) { return *this; }
};

// A squeezed ellipse wholly on the screen, by radius and aspect (its bit
// pattern): how far it reaches from its centre and the screen offsets of its
// pixels from there, each once.
struct EllipseShape {
    int radius = -1;  // none yet
    std::uint32_t aspect_bits = 0;
    PixelOffset half;
    std::vector<std::int32_t> offsets;
};

// The shapes of the squeezed ellipses drawn last: the show draws the same few
// (the faces' eyes at each step of a blink) tens of thousands of times. Like
// Scratch it holds nothing a copy needs, so a copy starts empty.
class EllipseShapes {
public:
    static constexpr int slots = 128;
    EllipseShapes() = default;
    EllipseShapes(const EllipseShapes&) {}
    EllipseShapes& operator=(const EllipseShapes&) { return *this; }
    EllipseShape& slotFor(int radius, std::uint32_t aspect_bits) {
        const std::uint32_t key = (static_cast<std::uint32_t>(radius) * 0x9E3779B1U) ^ aspect_bits;
        return shapes_[(key * 0x85EBCA77U) >> 25];
    }

private:
    std::array<EllipseShape, slots> shapes_;
};

class Display {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int text_rows = 30;
    static constexpr int text_columns = 80;
    static constexpr int cell_width = 8;
    static constexpr int cell_height = 16;

    // Packed as 65536 * blue + 256 * green + red, each channel 0-63.
    using Palette = std::array<std::uint32_t, 16>;
    static const Palette& defaultPalette();

    Display();  // in the state setDisplayMode leaves

    // Graphics operations.
    DrawWork setDisplayMode();
    void setPaletteEntry(float attribute, std::int32_t value);
    void resetPalette();
    DrawWork clearScreen();
    DrawWork plotPoint(float x, float y, float colour);
    DrawWork drawLine(float x1, float y1, float x2, float y2, float colour);
    DrawWork fillBox(float x1, float y1, float x2, float y2, float colour);
    DrawWork drawEllipse(float cx, float cy, float radius, float colour, float aspect);
    DrawWork drawArc(float cx, float cy, float radius, float colour, float start,
                     float end, float aspect);
    DrawWork floodFill(float x, float y, float colour);
    DrawWork captureBlock(float x1, float y1, float x2, float y2, BlockStore& store);
    DrawWork pasteBlock(float x, float y, const BlockStore& store, PasteMode mode);

    // Text operations. Rows 1-30, columns 1-80.
    void setTextPosition(float row, float column);
    void setTextColour(float attribute);
    DrawWork printText(std::string_view text, bool newline);

    // State, for the machine and the hosts.
    float foreground() const { return static_cast<float>(foreground_); }
    int textRow() const { return text_row_; }
    int textColumn() const { return text_column_; }
    const std::uint8_t* pixels() const { return pixels_.data(); }
    // The picture as runs of one attribute, for a copy of the display put away (a
    // snapshot) at a few percent of its size. packPicture leaves the display
    // without a picture until unpackPicture gives it back.
    std::vector<std::uint8_t> packPicture();
    void unpackPicture(const std::vector<std::uint8_t>& runs);
    std::uint8_t pixel(int x, int y) const { return pixels_[y * width + x]; }
    const Palette& palette() const { return palette_; }

private:
    std::uint8_t* row(int y) { return pixels_.data() + y * width; }
    void writeText(std::string_view text, DrawWork& work);
    void nextTextRow(DrawWork& work);

    std::vector<std::uint8_t> pixels_;  // width * height attributes, row-major
    Palette palette_{};
    int foreground_ = 15;
    int text_row_ = 1;     // 1-based
    int text_column_ = 1;  // 1-based

    // Working storage of the ellipse, arc and flood fill algorithms, kept only so
    // that their memory is reused from call to call; it holds nothing between calls.
    Scratch<PixelOffset> outline_;
    Scratch<std::int32_t> arc_pixels_;
    Scratch<FillSpan> fill_stack_;
    EllipseShapes ellipse_shapes_;
};

}  // namespace dv
