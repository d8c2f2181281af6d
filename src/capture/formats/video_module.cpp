// Loading the video module. It is looked for only where the player itself lies
// (found through /proc/self/exe), never in the current folder or along a path
// from the environment, so that nothing outside the installation can change
// what code runs.
#include "capture/formats/video_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace dv {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void failToLoad(const fs::path& module, const std::string& why) {
    throw RecordError("cannot load the video recorder " + module.string() + ": " + why);
}

// The module next to the player (a build tree), else in the install tree.
fs::path modulePath() {
    std::error_code error;
    const fs::path player = fs::read_symlink("/proc/self/exe", error);
    if (error) failToLoad(DV_VIDEO_MODULE_NAME, "cannot find the player's folder: " + error.message());
    const fs::path beside = player.parent_path() / DV_VIDEO_MODULE_NAME;
    if (fs::exists(beside, error)) return beside;
    return (player.parent_path() / DV_VIDEO_MODULE_FROM_BIN / DV_VIDEO_MODULE_NAME).lexically_normal();
}

const VideoModule& loadModule() {
    const fs::path path = modulePath();
    // The module stays loaded for the rest of the run: recordings run on it.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's message begins with the path, which is said already.
        std::string why = ::dlerror();
        if (why.starts_with(path.string() + ": ")) why.erase(0, path.string().size() + 2);
        failToLoad(path, why);
    }
    const auto entry = reinterpret_cast<VideoModuleEntry>(::dlsym(handle, video_module_entry));
    const VideoModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr) failToLoad(path, std::string("it has no ") + video_module_entry);
    if (module->version != DV_VERSION) {
        failToLoad(path, "it is of version " + std::string(module->version) + ", the player of " + DV_VERSION);
    }
    return *module;
}

// The module, loaded once; a failure is tried again at the next recording.
const VideoModule& videoModule() {
    static std::mutex mutex;
    static const VideoModule* loaded = nullptr;
    const std::lock_guard lock(mutex);
    if (loaded == nullptr) loaded = &loadModule();
    return *loaded;
}

}  // namespace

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
