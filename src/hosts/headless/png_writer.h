#pragma once
#include <string>

#include "platform/host.h"

namespace dv {

// Writes the frame at 1:1 as an indexed PNG: the palette is the VGA palette of
// the frame (6-bit channels spread to 8 bits) and the indices are the attributes.
// Throws RecordError (recorder.h) naming the path when it cannot be written.
void writeIndexedPng(const std::string& path, const Frame& frame);

}  // namespace dv
