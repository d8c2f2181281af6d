/*
 * Writes an output under a temporary name in the target's own folder and renames it over the path
 * on commit(); a device or FIFO skips both steps. Whichever of commit(), discard(), keepWritten()
 * or the destructor comes first settles the file through done_, and later calls do nothing.
 * writeWholeFile() runs the whole sequence for bytes already in memory.
 */
#include "capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "capture/capture.h"

namespace dv {

namespace {

// A name for the new file beside `path`, hidden, that no other file has.
std::string newNameBeside(const std::string& path, unsigned attempt) {
    // Shared by all outputs of the process, so two opened in the same tick still differ. With
    // process 255, counter 0 and tick 1, "out/a.mp4" gives "out/.a.mp4.ff01".
    static std::atomic<unsigned> made{0};
    const std::filesystem::path target(path);
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char tag[40];
    std::snprintf(tag, sizeof tag, ".%x%x%llx", static_cast<unsigned>(::getpid()), made++ + attempt, tick & 0xffffff);
    std::string name(1, '.');
    name += target.filename().string();
    name += tag;
    return (target.parent_path() / name).string();
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    checkWritable(path_);
    // Zeroed so that with nothing at the path st_mode stays 0 and replaces_ becomes false.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
        // A stream is written where it is: opened, never created, truncated or replaced.
        in_place_ = true;
        writing_path_ = path_;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) throw RecordError(path_ + ": " + std::strerror(errno));
        return;
    }
    replaces_ = S_ISREG(status.st_mode);
    for (unsigned attempt = 0;; ++attempt) {
        writing_path_ = newNameBeside(path_, attempt);
        // O_EXCL refuses a name already in use with EEXIST, and the loop then tries another.
        fd_ = ::open(writing_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) throw RecordError(path_ + ": cannot create the file: " + std::strerror(errno));
    }
}

OutputFile::~OutputFile() { end(false); }

void OutputFile::commit() {
    if (done_) return;
    // Closed before the rename, since close can report a late write error while the path is still
    // untouched. fd_ becomes -1 so that end() does not close it again.
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) {
        const int error = errno;
        end(false);
        throw RecordError(path_ + ": cannot write the file: " + std::strerror(error));
    }
    done_ = true;
    if (in_place_) return;
    try {
        // What is at the path now must still be a file that may be replaced.
        checkWritable(path_);
    } catch (const RecordError&) {
        ::unlink(writing_path_.c_str());
        throw;
    }
    if (::rename(writing_path_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(writing_path_.c_str());
        throw RecordError(path_ + ": cannot put the file in place: " + std::strerror(error));
    }
}

void OutputFile::discard() { end(false); }

void OutputFile::keepWritten() { end(true); }

void OutputFile::end(bool keep) {
    if (done_) return;
    done_ = true;
    struct stat written {};
    // Asked before the descriptor is closed; an empty file is not kept.
    const bool anything = fd_ >= 0 && ::fstat(fd_, &written) == 0 && written.st_size > 0;
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (in_place_) return;
    // A link takes the path only if nothing has taken it meanwhile; the new name
    // goes either way.
    if (keep && anything && !replaces_) ::link(writing_path_.c_str(), path_.c_str());
    ::unlink(writing_path_.c_str());
}

void writeWholeFile(const std::string& path, const std::string& bytes, const char* what) {
    OutputFile file(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as EIO, else the loop could spin forever. The throw destroys
        // `file`, which removes the partial output.
        if (written <= 0) {
            throw RecordError(path + ": cannot write " + what + ": " + std::strerror(written < 0 ? errno : EIO));
        }
        done += static_cast<std::size_t>(written);
    }
    file.commit();
}

}  // namespace dv
