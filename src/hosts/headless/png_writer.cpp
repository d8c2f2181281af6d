// Placeholder until the PNG writer is built.
#include "hosts/headless/png_writer.h"

#include "hosts/headless/recorder.h"

namespace dv {

void writeIndexedPng(const std::string& path, const Frame&) {
    throw RecordError(path + ": PNG writing is not built yet");
}

}  // namespace dv
