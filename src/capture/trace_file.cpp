#include "capture/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/capture.h"

namespace dv {

TraceFile::TraceFile(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw RecordError(path + ": " + std::strerror(errno));
    buffer_.resize(block_bytes + line_bytes);
}

TraceFile::~TraceFile() {
    // A trace abandoned by an exception elsewhere keeps what was written.
    if (fd_ < 0) return;
    flush();
    ::close(fd_);
}

void TraceFile::flush() {
    const char* data = buffer_.data();
    std::size_t left = write_error_ == 0 ? used_ : 0;
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            write_error_ = written < 0 ? errno : ENOSPC;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    used_ = 0;
}

void TraceFile::makeRoom(std::size_t bytes) {
    flush();
    if (buffer_.size() < bytes) buffer_.resize(bytes);
}

void TraceFile::close() {
    if (fd_ < 0) return;
    flush();
    if (::close(fd_) != 0 && write_error_ == 0) write_error_ = errno;
    fd_ = -1;
    if (write_error_ != 0) {
        throw RecordError(path_ + ": cannot write the trace: " + std::strerror(write_error_));
    }
}

}  // namespace dv
