// What --version prints: the player's version, the libraries it runs with, and
// its licence.
#include <string>

#include "capture/capture.h"
#include "cli/options.h"

namespace dv {

std::string versionText() {
    return std::string("dangavilkiai ") + DV_VERSION + "\n" + "Runs with " + imageLibraryVersions() +
           "; built with " + DV_MODULE_LIBRARIES +
           " (loaded only by a run that opens a window or records a video)\n"
           "Licence: MIT (the font's glyphs: BSD-2-Clause); a binary linked with FFmpeg built "
           "with GPL parts is under the GNU GPL, version 2 or later\n";
}

}  // namespace dv
