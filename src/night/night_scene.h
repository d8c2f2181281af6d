#pragma once
// The night scene: faces with blinking eyes under stars, the grinning face and the
// warning that swings along row 28.
#include <cstdint>
#include <string>

#include "run/run.h"

namespace dv {

// Generation and first drawing of the stars and the 50 faces.
void buildNightScene(Run& run);
// The blinking animation with the scroller, until the key poll finds a key.
void runNightScene(Run& run);
// The same from the top of one of its passes (a resume point) to its end.
void runNightPasses(Run& run);

// The head of a face: a disc shaded from attribute 14 to 1, fringed with 21 rays.
void drawRayedDisc(Machine& machine, const float& x, const float& y);
// The grinning face with its reference point (x, y), in attribute colour.
void drawSmiley(Machine& machine, const float& x, const float& y, const float& colour);
// Direction 1 moves the first character to the end, any other the last to the
// front. The text must hold at least one character ("Illegal function call").
void rotateText(std::string& text, const std::int16_t& direction);

}  // namespace dv
