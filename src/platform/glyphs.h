#pragma once
// The text glyphs: one 8 x 16 bitmap per byte of printed text, rows top to bottom,
// the leftmost pixel of a row in bit 7. Bytes without a glyph are blank.
#include <array>
#include <cstdint>

namespace dv {

using Glyph = std::array<std::uint8_t, 16>;
using GlyphTable = std::array<Glyph, 256>;

extern const GlyphTable glyphs_spleen_8x16;

}  // namespace dv
