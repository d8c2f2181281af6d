#include "capture/capture.h"

#include "capture/formats/video_module.h"

namespace dv {

std::string VideoToggle::toggle() {
    if (recorder_) {
        finish();
        return path_;
    }
    path_ = claimNumberedPath(folder_, ".mp4");
    recorder_ = openVideoRecorder(".mp4", path_, video_);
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
        failure_ = error.what();
    }
}

void VideoToggle::finish() {
    if (!recorder_) return;
    // Stopped even when finishing fails, so that the next toggle starts afresh.
    const std::unique_ptr<Recorder> recorder = std::move(recorder_);
    recorder->finish();
}

}  // namespace dv
