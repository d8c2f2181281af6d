#pragma once
// The user's config file: $XDG_CONFIG_HOME/dangavilkiai/dangavilkiai.conf (by
// default ~/.config/dangavilkiai/dangavilkiai.conf), one long option a line
// without its dashes ("scale=3", "fullscreen", "output-dir=~/Videos"), '#'
// starting a comment line. The command line overrides it; --no-config skips it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace dv {

// Where the config file is looked for, or nothing when neither XDG_CONFIG_HOME
// nor HOME is set.
std::optional<std::filesystem::path> configFilePath();

// The option lines of the file at `path`, none when it does not exist. Throws
// OptionError "PATH: ..." when it exists but cannot be read, and "PATH:LINE: ..."
// for a line that is not an option. A value that starts with "~/" starts in HOME.
std::vector<ConfigLine> readConfigFile(const std::filesystem::path& path);

}  // namespace dv
