#include "capture/formats/png_folder_recorder.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>


namespace dv {

namespace {

class PngFolderRecorder : public Recorder {
public:
    explicit PngFolderRecorder(std::string folder) : folder_(std::move(folder)) {}

    // Numbered in the order the frames come, so that across a seek the folder
    // holds the frames as they were shown, as a video does.
    void addFrame(const Frame& frame, std::span<const std::int16_t>) override {
        char name[32];
        std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(written_++));
        writeIndexedPng(folder_ + name, frame);
    }
    void finish() override {}

private:
    std::string folder_;
    std::int64_t written_ = 0;
};

}  // namespace

std::unique_ptr<Recorder> openPngFolderRecorder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw RecordError(path + ": " + error.message());
    if (::access(path.c_str(), W_OK) != 0) throw RecordError(path + ": the folder is not writable");
    return std::make_unique<PngFolderRecorder>(path);
}

}  // namespace dv
