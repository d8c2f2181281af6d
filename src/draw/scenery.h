#pragma once
// Scenery and effects used by the saucer scene and the sequence.
#include "platform/machine.h"

namespace dv {

void drawBackdrop(Machine& machine);
void drawSmallSaucer(Machine& machine, const float& x, const float& y, const float& scale);
void drawLightRow(Machine& machine, const float& x, const float& y, const float& scale);
void drawBeamParticles(Machine& machine, const float& x, const float& endY);

// A sequence step: the rays, the high tone and the sparks after the departure.
void drawLightBurst(Machine& machine);
void drawBolt(Machine& machine, const float& x1, const float& y1, const float& x2,
              const float& y2);

}  // namespace dv
