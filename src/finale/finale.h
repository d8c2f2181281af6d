#pragma once
#include "run/run.h"

namespace dv {

void runFinale(Run& run);

}  // namespace dv
