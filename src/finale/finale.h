#pragma once
#include "run/run.h"

namespace dv {

void runFinale(Run& run);
// The finale from the top of a pass of the rain (a resume point) to its end.
void runFinaleRain(Run& run);

}  // namespace dv
