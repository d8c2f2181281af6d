/*
 * Finds an unused numbered name by trying 1, 2, 3 and so on, then writes the frame there; a
 * RecordError ends as a line on stderr and does not reach the caller.
 */
#include "hosts/sdl/screenshot.h"

#include <cstdio>

#include "hosts/headless/png_writer.h"
#include "hosts/headless/recorder.h"

namespace dv {

std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder) {
    for (int number = 1;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "dangavilkiai-%03d.png", number);
        std::filesystem::path path = folder / name;
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // a taken name.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
    }
}

void saveScreenshot(const Frame& frame, const std::filesystem::path& folder) {
    const std::filesystem::path path = nextScreenshotPath(folder);
    try {
        writeIndexedPng(path.string(), frame);
        std::fprintf(stderr, "dangavilkiai: saved the screen to %s\n", path.string().c_str());
    } catch (const RecordError& error) {
        std::fprintf(stderr, "dangavilkiai: no screenshot: %s\n", error.what());
    }
}

}  // namespace dv
