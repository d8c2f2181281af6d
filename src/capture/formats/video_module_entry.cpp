// The video module's one exported function: the recorders it holds.
#include "capture/formats/framemd5_recorder.h"
#include "capture/formats/mkv_recorder.h"
#include "capture/formats/mp4_recorder.h"
#include "capture/formats/video_module.h"
#include "capture/formats/webm_recorder.h"

namespace {

// The exact kinds take no picture settings: they keep the show's 640 x 480.
template <std::unique_ptr<dv::Recorder> (*open)(const std::string&)>
std::unique_ptr<dv::Recorder> exact(const std::string& path, const dv::VideoSettings&) {
    return open(path);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const dv::VideoModule* dv_video_module() {
    static constexpr dv::VideoRecorderKind kinds[] = {
        {".mp4", dv::openMp4Recorder},
        {".webm", dv::openWebmRecorder},
        {".mkv", exact<dv::openMkvRecorder>},
        {".framemd5", exact<dv::openFramemd5Recorder>},
    };
    static constexpr dv::VideoModule module{kinds};
    return &module;
}
