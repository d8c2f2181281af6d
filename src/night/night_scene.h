#pragma once
#include <cstdint>
#include <string>

#include "main/run.h"

namespace dv {

void buildNightScene(Run& run);
void runNightScene(Run& run);

void drawRayedDisc(Machine& machine, const float& x, const float& y);
void drawSmiley(Machine& machine, const float& x, const float& y, const float& colour);
void rotateText(std::string& text, const std::int16_t& direction);

}  // namespace dv
