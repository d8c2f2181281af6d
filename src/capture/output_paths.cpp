// Where outputs go: checks before a run creates anything, and the numbered names
// of the files the window saves on request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "capture/capture.h"
#include "capture/output_file.h"

namespace dv {

namespace {

// The files the window saves on request, numbered together.
constexpr std::string_view numbered_endings[] = {".png", ".mp4"};

// Why an output does not write what is at its path.
std::string refusal(mode_t mode) {
    if (S_ISLNK(mode)) return "is a symbolic link, which an output does not follow (name the file itself)";
    if (S_ISDIR(mode)) return "is a folder";
    const char* kind = S_ISBLK(mode) ? "is a block device" : S_ISSOCK(mode) ? "is a socket" : "is not a regular file";
    return std::string(kind) + "; an output replaces only a regular file (and writes into a character device or a FIFO)";
}

// The folder a new file or folder at `target` goes into must be there; errors
// name `path`, as given.
void checkFolderOf(const std::string& path, const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw RecordError(path + ": the folder " + folder.string() + " does not exist");
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw RecordError(path + ": the folder " + folder.string() + " is not writable");
    }
}

// The number of a name "dangavilkiai-NNNN" + `ending`, four digits or more.
std::optional<long long> numberOf(std::string_view name, std::string_view ending) {
    constexpr std::string_view stem = "dangavilkiai-";
    if (!name.starts_with(stem) || !name.ends_with(ending)) return std::nullopt;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - ending.size());
    if (digits.size() < 4 || digits.size() > 15 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoll(std::string(digits));
}

std::string withoutSlashes(const std::string& path) {
    const std::size_t end = path.find_last_not_of('/');
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

}  // namespace

void checkWritable(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) throw RecordError(path + ": " + std::strerror(errno));
        checkFolderOf(path, path);
        return;
    }
    if (S_ISREG(status.st_mode)) {
        if (::access(path.c_str(), W_OK) != 0) throw RecordError(path + ": not writable");
        // The new file is made beside it.
        checkFolderOf(path, path);
        return;
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        if (::access(path.c_str(), W_OK) != 0) throw RecordError(path + ": not writable");
        return;
    }
    throw RecordError(path + ": " + refusal(status.st_mode));
}

void checkFrameFolder(const std::string& path) {
    const std::string folder = withoutSlashes(path);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT) throw RecordError(path + ": " + std::strerror(errno));
        checkFolderOf(path, folder);
        return;
    }
    if (S_ISLNK(status.st_mode)) throw RecordError(path + ": " + refusal(status.st_mode));
    if (!S_ISDIR(status.st_mode)) throw RecordError(path + ": is not a folder");
    if (::access(folder.c_str(), W_OK) != 0) throw RecordError(path + ": the folder is not writable");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (isFrameName(name)) {
            throw RecordError(path + ": the folder already holds frames (" + name +
                              "); record into an empty or a new folder");
        }
    }
    if (error) throw RecordError(path + ": " + error.message());
}

bool isFrameName(std::string_view name) {
    return name.size() == 10 && name.ends_with(".png") &&
           std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
}

std::string claimNumberedPath(const std::filesystem::path& folder, std::string_view ending) {
    // One numbering for every kind, going on after the highest number taken, so
    // that new files sort after those already there.
    long long highest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view kind : numbered_endings) {
            if (const auto number = numberOf(name, kind)) highest = std::max(highest, *number);
        }
    }
    for (long long number = highest + 1;; ++number) {
        char stem[40];
        std::snprintf(stem, sizeof stem, "dangavilkiai-%04lld", number);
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
