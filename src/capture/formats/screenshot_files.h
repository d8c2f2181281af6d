#pragma once
#include <memory>

#include "capture/capture.h"

namespace dv {

// A --screenshot as a recorder of the run. Throws RecordError when its path
// cannot be written.
std::unique_ptr<Recorder> openScreenshotRecorder(const Screenshot& screenshot);

}  // namespace dv
