#pragma once
#include "run/run.h"

namespace dv {

void setUpSaucerScene(Run& run);
// From the top of a pass of the scene's loop (a resume point) to the key that ends it.
void runSaucerScene(Run& run);
void runDeparture(Run& run);

// The stages of one pass of the saucer scene's loop, before its key poll: every
// walker steps, then the small saucer either cruises one step along its path or,
// while it hovers, raises the beamed figure by one pixel.
void stepWalkers(Run& run);
void cruiseSaucer(Run& run);
void beamFigure(Run& run);

void drawSaucer(Machine& machine, const float& x, const float& y, const float& scale);
void drawStickFigure(Machine& machine, const float& x, const float& y, const float& colour,
                     const float& phase);

}  // namespace dv
