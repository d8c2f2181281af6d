#pragma once
#include "main/run.h"

namespace dv {

void runFinale(Run& run);

}  // namespace dv
