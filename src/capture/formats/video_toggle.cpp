#include "capture/capture.h"

#include <filesystem>

#include "capture/formats/video_module.h"

namespace dv {

namespace {

// A recording that failed is not put at the name claimed for it (a failed
// output replaces nothing), so the name, still the empty file claimed, is given
// back.
void giveBack(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) &&
        std::filesystem::file_size(path, error) == 0) {
        std::filesystem::remove(path, error);
    }
}

}  // namespace

std::string VideoToggle::toggle() {
    if (recorder_) {
        finish();
        return path_;
    }
    path_ = claimNumberedPath(folder_, ".mp4");
    try {
        recorder_ = openVideoRecorder(".mp4", path_, video_);
    } catch (const RecordError&) {
        giveBack(path_);
        throw;
    }
    started_ = false;
    return path_;
}

void VideoToggle::addFrame(const Frame& frame, std::span<const std::int16_t> samples) {
    if (!recorder_) return;
    try {
        // The sound before the first frame is not part of the recording.
        recorder_->addFrame(frame, started_ ? samples : std::span<const std::int16_t>{});
        started_ = true;
    } catch (const RecordError& error) {
        // The recording has stopped; the next toggle starts a new one.
        recorder_.reset();
        giveBack(path_);
        failure_ = error.what();
    }
}

void VideoToggle::finish() {
    if (!recorder_) return;
    // Stopped even when finishing fails, so that the next toggle starts afresh.
    const std::unique_ptr<Recorder> recorder = std::move(recorder_);
    try {
        recorder->finish();
    } catch (const RecordError&) {
        giveBack(path_);
        throw;
    }
}

}  // namespace dv
