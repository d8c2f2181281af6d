#pragma once
#include "main/run.h"

namespace dv {

void setUpSaucerScene(Run& run);
void runSaucerScene(Run& run);
void runDeparture(Run& run);

void drawSaucer(Machine& machine, const float& x, const float& y, const float& scale);
void drawStickFigure(Machine& machine, const float& x, const float& y, const float& colour,
                     const float& phase);

}  // namespace dv
