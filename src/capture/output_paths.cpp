// Where outputs go: checks before a run creates anything, and the numbered names
// of the files the window saves on request.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capture/capture.h"

namespace dv {

void checkWritable(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    if (fs::is_directory(target, error)) throw RecordError(path + ": is a folder");
    if (fs::exists(target, error)) {
        if (::access(path.c_str(), W_OK) != 0) throw RecordError(path + ": not writable");
        return;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        throw RecordError(path + ": the folder " + folder.string() + " does not exist");
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw RecordError(path + ": the folder " + folder.string() + " is not writable");
    }
}

std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder) {
    for (int number = 1;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "dangavilkiai-%03d.png", number);
        std::filesystem::path path = folder / name;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
    }
}

std::string claimNextVideoPath(const std::filesystem::path& folder) {
    for (int number = 1;; ++number) {
        const std::string name =
            number == 1 ? "dangavilkiai.mp4" : "dangavilkiai-" + std::to_string(number) + ".mp4";
        const std::string path = (folder / name).string();
        // O_EXCL: the name is ours only if this call created it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            throw RecordError(path + ": cannot create the file: " + std::strerror(errno));
        }
    }
}

}  // namespace dv
