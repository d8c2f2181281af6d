// Built into every module: the version the loader checks against the player's.
#include "modules/module_loader.h"

extern "C" __attribute__((visibility("default"))) const char* dv_module_version() { return DV_VERSION; }
