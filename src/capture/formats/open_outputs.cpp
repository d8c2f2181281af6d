// Opening a run's outputs: each recording by its path's ending, the screenshots,
// the trace file and the progress line.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "capture/capture.h"
#include "capture/formats/gif_recorder.h"
#include "capture/formats/png_folder_recorder.h"
#include "capture/formats/screenshot_files.h"
#include "capture/formats/video_module.h"
#include "capture/formats/wav_writer.h"
#include "capture/progress_line.h"
#include "capture/trace_file.h"

namespace dv {

namespace {

struct RecorderKind {
    std::string_view ending;
    std::unique_ptr<Recorder> (*open)(const std::string& path, const VideoSettings& video);
};

template <std::unique_ptr<Recorder> (*open)(const std::string&)>
std::unique_ptr<Recorder> ofPath(const std::string& path, const VideoSettings&) {
    return open(path);
}

template <const char* ending>
std::unique_ptr<Recorder> fromVideoModule(const std::string& path, const VideoSettings& video) {
    return openVideoRecorder(ending, path, video);
}

constexpr char mp4[] = ".mp4";
constexpr char webm[] = ".webm";
constexpr char mkv[] = ".mkv";
constexpr char framemd5[] = ".framemd5";

// One entry per kind of recording, chosen by how the path ends. Those made with
// FFmpeg come from the video module (video_module.h), loaded when the first is
// opened.
constexpr RecorderKind recorder_kinds[] = {
    {mp4, fromVideoModule<mp4>},
    {webm, fromVideoModule<webm>},
    {mkv, fromVideoModule<mkv>},
    {framemd5, fromVideoModule<framemd5>},
    {".gif", ofPath<openGifRecorder>},
    {".wav", ofPath<openWavRecorder>},
    {"/", ofPath<openPngFolderRecorder>},
};

// Whether `path` ends in `ending` (lower case), in any case.
bool endsIn(std::string_view path, std::string_view ending) {
    if (path.size() <= ending.size()) return false;
    const std::string_view end = path.substr(path.size() - ending.size());
    return std::equal(end.begin(), end.end(), ending.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::unique_ptr<Recorder> openRecorder(const std::string& path, const VideoSettings& video) {
    for (const RecorderKind& kind : recorder_kinds) {
        if (endsIn(path, kind.ending)) return kind.open(path, video);
    }
    std::string endings;
    for (const RecorderKind& kind : recorder_kinds) {
        endings += endings.empty() ? "" : ", ";
        endings += kind.ending == "/" ? "DIR/" : kind.ending;
    }
    throw RecordError(path + ": unknown kind of recording (the path should end in " + endings + ")");
}

Outputs openOutputs(const OutputRequests& requests) {
    Outputs outputs;
    for (const Screenshot& screenshot : requests.screenshots) {
        outputs.addRecorder(openScreenshotRecorder(screenshot));
    }
    for (const std::string& path : requests.records) outputs.addRecorder(openRecorder(path, requests.video));
    outputs.voice_ = SpeakerVoice(requests.sound);
    if (requests.trace_path) outputs.trace_ = std::make_unique<TraceFile>(*requests.trace_path);
    if (requests.progress) outputs.progress_ = std::make_unique<ProgressLine>(requests.expected_ns);
    return outputs;
}

}  // namespace dv
