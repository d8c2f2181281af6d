// Placeholder display: keeps the screen black until the primitives are built.
#include "platform/display.h"

namespace dv {

const Display::Palette& Display::defaultPalette() {
    static const Palette palette{};
    return palette;
}

Display::Display() : pixels_(width * height, 0), palette_(defaultPalette()) {}

DrawWork Display::setDisplayMode() { return {}; }
void Display::setPaletteEntry(float, std::int32_t) {}
void Display::resetPalette() {}
DrawWork Display::clearScreen() { return {}; }
DrawWork Display::plotPoint(float, float, float) { return {}; }
DrawWork Display::drawLine(float, float, float, float, float) { return {}; }
DrawWork Display::fillBox(float, float, float, float, float) { return {}; }
DrawWork Display::drawEllipse(float, float, float, float, float) { return {}; }
DrawWork Display::drawArc(float, float, float, float, float, float, float) { return {}; }
DrawWork Display::floodFill(float, float, float) { return {}; }
DrawWork Display::captureBlock(float, float, float, float, BlockStore&) { return {}; }
DrawWork Display::pasteBlock(float, float, const BlockStore&, PasteMode) { return {}; }
void Display::setTextPosition(float, float) {}
void Display::setTextColour(float) {}
DrawWork Display::printText(std::string_view, bool) { return {}; }

}  // namespace dv
