// Where outputs go: checks before a run creates anything, and the numbered names
// of the files the window saves on request.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capture/capture.h"

namespace dv {

namespace {

// The files the window saves on request, numbered together.
constexpr std::string_view numbered_endings[] = {".png", ".mp4"};

}  // namespace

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

std::string claimNumberedPath(const std::filesystem::path& folder, std::string_view ending) {
    for (int number = 1;; ++number) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "dangavilkiai-%04d", number);
        // One numbering for every kind: a number taken by any of them is passed.
        bool taken = false;
        for (const std::string_view kind : numbered_endings) {
            std::error_code error;
            taken = taken || std::filesystem::exists(
                                 std::filesystem::symlink_status(folder / (stem + std::string(kind)), error));
        }
        if (taken) continue;
        const std::string path = (folder / (stem + std::string(ending))).string();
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
