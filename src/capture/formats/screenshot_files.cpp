// Screenshots: those a run asks for at a virtual time, and the ones the window
// saves on request under numbered names.
#include <cstdio>

#include "capture/formats/screenshot_files.h"

namespace dv {

namespace {

// Writes the first frame at or after its time; a run that ends before then
// reports it as not written.
class ScreenshotRecorder final : public Recorder {
public:
    explicit ScreenshotRecorder(Screenshot screenshot) : screenshot_(std::move(screenshot)) {}

    void addFrame(const Frame& frame, std::span<const std::int16_t>) override {
        last_frame_ns_ = frame.time_ns;
        if (taken_ || frame.time_ns < screenshot_.time_ns) return;
        taken_ = true;
        writeIndexedPng(screenshot_.path, frame);
    }
    void finish() override {
        if (taken_) return;
        char message[80];
        std::snprintf(message, sizeof message, ": not written, the run ended at %.3f s",
                      static_cast<double>(last_frame_ns_) / 1e9);
        throw RecordError("--screenshot " + screenshot_.path + message);
    }
    bool needsSound() const override { return false; }

private:
    Screenshot screenshot_;
    std::int64_t last_frame_ns_ = 0;
    bool taken_ = false;
};

}  // namespace

std::unique_ptr<Recorder> openScreenshotRecorder(const Screenshot& screenshot) {
    checkWritable(screenshot.path);
    return std::make_unique<ScreenshotRecorder>(screenshot);
}

std::filesystem::path saveNumberedScreenshot(const Frame& frame, const std::filesystem::path& folder) {
    std::string path;
    try {
        path = claimNumberedPath(std::filesystem::absolute(folder), ".png");
        writeIndexedPng(path, frame);
        std::fprintf(stderr, "dangavilkiai: saved the screen to %s\n", path.c_str());
        return path;
    } catch (const RecordError& error) {
        // The name claimed for it is given back.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove(path, ignored);
        std::fprintf(stderr, "dangavilkiai: no screenshot: %s\n", error.what());
        throw;
    }
}

}  // namespace dv
