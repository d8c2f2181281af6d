/*
 * Reports libpng's version as the running library gives it, but giflib's as its header had it at
 * build time.
 */
#include <gif_lib.h>
#include <png.h>

#include "capture/capture.h"

namespace dv {

std::string imageLibraryVersions() {
    return std::string("libpng ") + png_get_libpng_ver(nullptr) + ", giflib " +
           std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." +
           std::to_string(GIFLIB_RELEASE);
}

}  // namespace dv
