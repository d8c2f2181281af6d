#pragma once
// The video recorders (FFmpeg) live in a module of their own, loaded when the
// first video is opened, so that a run that records none does not load FFmpeg
// and the libraries it needs. The module exports one function, named by
// `video_module_entry`, that returns its VideoModule.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "capture/capture.h"

namespace dv {

struct VideoRecorderKind {
    std::string_view ending;  // of the path, as in --record
    std::unique_ptr<Recorder> (*open)(const std::string& path, const VideoSettings& video);
};

struct VideoModule {
    std::span<const VideoRecorderKind> kinds;
};

inline constexpr const char* video_module_entry = "dv_video_module";
using VideoModuleEntry = const VideoModule* (*)();

// Loads the module if it is not yet. Throws RecordError as openVideoRecorder.
void loadVideoModule();

// Opens the recorder for `ending` (".mp4", ".webm", ".mkv", ".framemd5") at `path`
// with the picture's settings, loading the module
// first if need be (loadModuleEntry). Throws RecordError when the module cannot be
// loaded ("cannot load the video recorder MODULE: why") or the recorder opened.
std::unique_ptr<Recorder> openVideoRecorder(std::string_view ending, const std::string& path,
                                            const VideoSettings& video);

}  // namespace dv
