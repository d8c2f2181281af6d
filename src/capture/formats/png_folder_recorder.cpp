#include "capture/formats/png_folder_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/formats/png_writer.h"
#include "capture/output_file.h"
#include "platform/display.h"

namespace dv {

namespace {

class PngFolderRecorder : public Recorder {
public:
    explicit PngFolderRecorder(std::string folder) : folder_(std::move(folder)) {}

    // Named by the frame's number in the run (the picture at N/60 s), so that
    // after a seek back the new branch's frames take the names of those they
    // replace.
    void addFrame(const Frame& frame, std::span<const std::int16_t>) override {
        char name[32];
        std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(frameNumberAt(frame.time_ns)));
        // Much of the show stands still: a frame like the one before it is the
        // same file again, without encoding it again.
        if (!sameAsEncoded(frame)) {
            try {
                encoded_ = encoder_.encode(frame);
            } catch (const RecordError& error) {
                throw RecordError(folder_ + name + ": cannot write the PNG: " + error.what());
            }
            std::copy_n(frame.attributes, attributes_.size(), attributes_.begin());
            std::copy_n(frame.palette, palette_.size(), palette_.begin());
        }
        writeFrameFile(folder_ + name, encoded_);
    }
    void finish() override {}

private:
    bool sameAsEncoded(const Frame& frame) const {
        return !encoded_.empty() && std::equal(palette_.begin(), palette_.end(), frame.palette) &&
               std::memcmp(attributes_.data(), frame.attributes, attributes_.size()) == 0;
    }

    std::string folder_;
    PngEncoder encoder_;
    std::vector<std::uint8_t> encoded_;  // the PNG of the frame held below
    std::vector<std::uint8_t> attributes_ = std::vector<std::uint8_t>(Display::width * Display::height);
    Display::Palette palette_{};
};

}  // namespace

std::unique_ptr<Recorder> openPngFolderRecorder(const std::string& path) {
    checkFrameFolder(path);
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        throw RecordError(path + ": cannot create the folder: " + std::strerror(errno));
    }
    return std::make_unique<PngFolderRecorder>(path);
}

}  // namespace dv
