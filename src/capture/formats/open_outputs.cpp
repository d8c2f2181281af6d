// Opening a run's outputs: each recording by its path's ending, the screenshots,
// the trace file and the progress line.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "capture/capture.h"
#include "capture/formats/gif_recorder.h"
#include "capture/formats/png_folder_recorder.h"
#include "capture/formats/screenshot_files.h"
#include "capture/formats/video_module.h"
#include "capture/formats/wav_writer.h"
#include "capture/output_file.h"
#include "capture/progress_line.h"
#include "capture/trace_file.h"

namespace dv {

namespace {

struct RecorderKind {
    std::string_view ending;
    std::unique_ptr<Recorder> (*open)(const std::string& path, const VideoSettings& video);
    bool from_video_module = false;
};

template <std::unique_ptr<Recorder> (*open)(const std::string&)>
std::unique_ptr<Recorder> ofPath(const std::string& path, const VideoSettings&) {
    return open(path);
}

template <const char* ending>
std::unique_ptr<Recorder> fromVideoModule(const std::string& path, const VideoSettings& video) {
    return openVideoRecorder(ending, path, video);
}

// A kind that the video module records.
template <const char* ending>
constexpr RecorderKind video_kind{ending, fromVideoModule<ending>, true};

constexpr char mp4[] = ".mp4";
constexpr char webm[] = ".webm";
constexpr char mkv[] = ".mkv";
constexpr char framemd5[] = ".framemd5";

// One entry per kind of recording, chosen by how the path ends. Those made with
// FFmpeg come from the video module (video_module.h), loaded when the first is
// opened.
constexpr RecorderKind recorder_kinds[] = {
    video_kind<mp4>,
    video_kind<webm>,
    video_kind<mkv>,
    video_kind<framemd5>,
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

const RecorderKind* kindOf(const std::string& path) {
    for (const RecorderKind& kind : recorder_kinds) {
        if (endsIn(path, kind.ending)) return &kind;
    }
    return nullptr;
}

bool isFrameFolder(const std::string& path) { return path.ends_with('/'); }

// An output's path and the option that gave it.
struct NamedOutput {
    const char* option;
    std::string path;
};

std::vector<NamedOutput> namedOutputs(const OutputRequests& requests) {
    std::vector<NamedOutput> outputs;
    for (const Screenshot& screenshot : requests.screenshots) outputs.push_back({"--screenshot", screenshot.path});
    for (const std::string& path : requests.records) outputs.push_back({"--record", path});
    if (requests.trace_path) outputs.push_back({"--trace", *requests.trace_path});
    if (requests.session_path) outputs.push_back({"--save-session", *requests.session_path});
    return outputs;
}

// What an output writes, as one name however the path spells it: the folder
// resolved (links in it followed, "." and ".." gone) and, for a file that is
// there, the file itself.
struct Resolved {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
};

Resolved resolve(const std::string& path) {
    std::error_code error;
    const std::filesystem::path plain = std::filesystem::path(path).lexically_normal();
    Resolved resolved;
    resolved.path = std::filesystem::weakly_canonical(std::filesystem::absolute(plain, error), error);
    if (error) resolved.path = plain;
    if (!resolved.path.has_filename()) resolved.path = resolved.path.parent_path();
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        resolved.device = status.st_dev;
        resolved.inode = status.st_ino;
    }
    return resolved;
}

bool sameFile(const Resolved& a, const Resolved& b) {
    return a.path == b.path || (a.inode != 0 && a.device == b.device && a.inode == b.inode);
}

// Whether `file` is named as one of the frames of the frame folder `folder`.
bool isFrameOf(const NamedOutput& file, const Resolved& file_at, const NamedOutput& folder,
               const Resolved& folder_at) {
    return isFrameFolder(folder.path) && !isFrameFolder(file.path) &&
           file_at.path.parent_path() == folder_at.path && isFrameName(file_at.path.filename().string());
}

// Two outputs into one file would corrupt both.
void checkDistinct(const std::vector<NamedOutput>& outputs) {
    std::vector<Resolved> resolved;
    for (const NamedOutput& output : outputs) resolved.push_back(resolve(output.path));
    const std::string own = "; each output needs a file of its own";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const NamedOutput& a = outputs[j];
            const NamedOutput& b = outputs[i];
            if (isFrameOf(a, resolved[j], b, resolved[i])) {
                throw RecordError(a.path + ": a frame of " + b.option + " " + b.path + own);
            }
            if (isFrameOf(b, resolved[i], a, resolved[j])) {
                throw RecordError(b.path + ": a frame of " + a.option + " " + a.path + own);
            }
            if (!sameFile(resolved[i], resolved[j])) continue;
            const std::string given = std::string_view(a.option) == b.option
                                          ? std::string("given to two ") + b.option + " outputs"
                                          : std::string("given to both ") + a.option + " and " + b.option;
            throw RecordError(b.path + ": " + given + (a.path == b.path ? "" : " (as " + a.path + ")") + own);
        }
    }
}

}  // namespace

std::unique_ptr<Recorder> openRecorder(const std::string& path, const VideoSettings& video) {
    if (const RecorderKind* kind = kindOf(path)) return kind->open(path, video);
    std::string endings;
    for (const RecorderKind& kind : recorder_kinds) {
        endings += endings.empty() ? "" : ", ";
        endings += kind.ending == "/" ? "DIR/" : kind.ending;
    }
    throw RecordError(path + ": unknown kind of recording (the path should end in " + endings + ")");
}

Outputs openOutputs(const OutputRequests& requests) {
    const std::vector<NamedOutput> named = namedOutputs(requests);
    bool video = false;
    for (const NamedOutput& output : named) {
        if (isFrameFolder(output.path) && std::string_view(output.option) == "--record") {
            checkFrameFolder(output.path);
        } else {
            checkWritable(output.path);
        }
        const RecorderKind* kind = std::string_view(output.option) == "--record" ? kindOf(output.path) : nullptr;
        video = video || (kind != nullptr && kind->from_video_module);
    }
    checkDistinct(named);
    // Loaded before any file is made, so that a module that cannot load leaves
    // nothing behind.
    if (video) loadVideoModule();

    Outputs outputs;
    for (const Screenshot& screenshot : requests.screenshots) {
        outputs.addRecorder(openScreenshotRecorder(screenshot));
    }
    for (const std::string& path : requests.records) outputs.addRecorder(openRecorder(path, requests.video));
    outputs.voice_ = SpeakerVoice(requests.sound);
    if (requests.trace_path) {
        auto trace = std::make_unique<TraceFile>(*requests.trace_path);
        outputs.trace_ = trace.get();
        outputs.addRecorder(std::move(trace));
    }
    if (requests.progress) outputs.progress_ = std::make_unique<ProgressLine>(requests.expected_ns);
    return outputs;
}

}  // namespace dv
