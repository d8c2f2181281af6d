#pragma once
// Ctrl+F5: the frame on screen saved at 1:1 as an indexed PNG in a folder, under
// the next free numbered name (dangavilkiai-001.png, dangavilkiai-002.png, ...).
#include <filesystem>
#include <string>

#include "platform/host.h"

namespace dv {

// The first numbered name in `folder` that no file has taken yet.
std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder);

// Saves the frame and says on stderr where, or why it could not.
void saveScreenshot(const Frame& frame, const std::filesystem::path& folder);

}  // namespace dv
