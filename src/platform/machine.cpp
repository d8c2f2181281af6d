// Placeholder machine: forwards to the display without time until it is built.
#include "platform/machine.h"

namespace dv {

Machine::Machine(Host& host, const MachineConfig& config) : host_(host), config_(config) {}

void Machine::setDisplayMode() { display_.setDisplayMode(); }
void Machine::setPaletteEntry(float attribute, std::int32_t value) {
    display_.setPaletteEntry(attribute, value);
}
void Machine::resetPalette() { display_.resetPalette(); }
void Machine::clearScreen() { display_.clearScreen(); }
void Machine::plotPoint(float x, float y) { plotPoint(x, y, display_.foreground()); }
void Machine::plotPoint(float x, float y, float colour) { display_.plotPoint(x, y, colour); }
void Machine::drawLine(float x1, float y1, float x2, float y2) {
    drawLine(x1, y1, x2, y2, display_.foreground());
}
void Machine::drawLine(float x1, float y1, float x2, float y2, float colour) {
    display_.drawLine(x1, y1, x2, y2, colour);
}
void Machine::fillBox(float x1, float y1, float x2, float y2, float colour) {
    display_.fillBox(x1, y1, x2, y2, colour);
}
void Machine::drawEllipse(float cx, float cy, float radius, float colour, float aspect) {
    display_.drawEllipse(cx, cy, radius, colour, aspect);
}
void Machine::drawArc(float cx, float cy, float radius, float colour, float start, float end,
                      float aspect) {
    display_.drawArc(cx, cy, radius, colour, start, end, aspect);
}
void Machine::floodFill(float x, float y, float colour) { display_.floodFill(x, y, colour); }
void Machine::captureBlock(float x1, float y1, float x2, float y2, BlockStore& store) {
    display_.captureBlock(x1, y1, x2, y2, store);
}
void Machine::pasteBlock(float x, float y, const BlockStore& store, PasteMode mode) {
    display_.pasteBlock(x, y, store, mode);
}
void Machine::setTextPosition(float row, float column) { display_.setTextPosition(row, column); }
void Machine::setTextColour(float attribute) { display_.setTextColour(attribute); }
void Machine::printText(std::string_view text, bool newline) { display_.printText(text, newline); }
std::string Machine::readKey() { return "x"; }
float Machine::clockSeconds() { return 0; }
void Machine::seedRandom(float) {}
float Machine::randomUnit() { return 0; }
void Machine::playTone(float, float) {}
void Machine::pauseSeconds(float) {}
void Machine::showStopScreen(const PlatformFault&) {}
void Machine::pressKey(const KeyEvent&) {}

}  // namespace dv
