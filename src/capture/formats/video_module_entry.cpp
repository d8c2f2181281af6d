// The video module's one exported function: the recorders it holds.
#include "capture/formats/mkv_recorder.h"
#include "capture/formats/mp4_recorder.h"
#include "capture/formats/video_module.h"

extern "C" __attribute__((visibility("default"))) const dv::VideoModule* dv_video_module() {
    static constexpr dv::VideoRecorderKind kinds[] = {
        {".mp4", dv::openMp4Recorder},
        {".mkv", dv::openMkvRecorder},
    };
    static constexpr dv::VideoModule module{DV_VERSION, kinds};
    return &module;
}
