// Loading the video module (modules/module_loader.h: where it is looked for, the
// version check).
#include "capture/formats/video_module.h"

#include <algorithm>
#include <mutex>

#include "modules/module_loader.h"

namespace dv {

namespace {

// The module, loaded once; a failure is tried again at the next recording.
const VideoModule& videoModule() {
    static std::mutex mutex;
    static const VideoModule* loaded = nullptr;
    const std::lock_guard lock(mutex);
    if (loaded == nullptr) {
        try {
            const auto entry = reinterpret_cast<VideoModuleEntry>(
                loadModuleEntry("video recorder", DV_VIDEO_MODULE_NAME, video_module_entry));
            loaded = entry();
        } catch (const ModuleError& error) {
            throw RecordError(error.what());
        }
    }
    return *loaded;
}

}  // namespace

void loadVideoModule() { videoModule(); }

std::unique_ptr<Recorder> openVideoRecorder(std::string_view ending, const std::string& path,
                                            const VideoSettings& video) {
    const VideoModule& module = videoModule();
    const auto kind = std::find_if(module.kinds.begin(), module.kinds.end(),
                                   [&](const VideoRecorderKind& k) { return k.ending == ending; });
    if (kind == module.kinds.end()) {
        throw RecordError(path + ": the video recorder has no " + std::string(ending) + " recorder");
    }
    return kind->open(path, video);
}

}  // namespace dv
