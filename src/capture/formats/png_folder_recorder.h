#pragma once
// Every presented frame as an indexed PNG in a folder: DIR/000000.png, 000001.png, ...
// numbered by the frame's index.
#include <memory>
#include <string>

#include "capture/capture.h"

namespace dv {

// `path` ends with '/': a folder that holds no frames, made if it is not there
// (in a folder that is). Throws RecordError as checkFrameFolder.
std::unique_ptr<Recorder> openPngFolderRecorder(const std::string& path);

}  // namespace dv
