#pragma once
// The video a window records while the user wants it (Ctrl+F7): each start
// records to the next free dangavilkiai[-N].mp4 in a folder, each stop finishes
// that file. As a Recorder it takes every frame and keeps those that come while
// a recording runs. A recording that fails to write stops, and its failure waits
// to be taken, so that the show plays on.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "hosts/headless/recorder.h"

namespace dv {

class VideoToggle final : public Recorder {
public:
    explicit VideoToggle(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Starts a recording, or stops the one running; returns its path either way.
    // Throws RecordError when it cannot start or finish one.
    std::string toggle();
    bool recording() const { return recorder_ != nullptr; }

    // Why the last recording stopped by itself, once; empty when it did not.
    std::string takeFailure() { return std::exchange(failure_, {}); }

    void addFrame(const Frame& frame, std::span<const std::int16_t> samples) override;
    // Finishes a recording still running.
    void finish() override;

private:
    std::filesystem::path folder_;
    std::unique_ptr<Recorder> recorder_;
    std::string path_;
    std::string failure_;
};

}  // namespace dv
