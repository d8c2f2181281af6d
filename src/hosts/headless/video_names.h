#pragma once
// Names for videos recorded without a name given: dangavilkiai.mp4 in a folder,
// or when that exists dangavilkiai-2.mp4, dangavilkiai-3.mp4 and so on.
#include <filesystem>
#include <string>

namespace dv {

// Creates the first free name in `folder` as an empty file (so that no other
// recording takes it meanwhile) and returns its path. Never overwrites a file.
// Throws RecordError naming the folder when it cannot create one.
std::string claimNextVideoPath(const std::filesystem::path& folder);

}  // namespace dv
