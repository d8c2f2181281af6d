#include "capture/trace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/capture.h"

namespace dv {

TraceFile::TraceFile(const std::string& path) : file_(path) { buffer_.resize(block_bytes + line_bytes); }

TraceFile::~TraceFile() {
    // A trace abandoned by an exception elsewhere keeps what was written.
    try {
        close();
    } catch (const RecordError&) {
    }
}

void TraceFile::flush() {
    const char* data = buffer_.data();
    std::size_t left = write_error_ == 0 ? used_ : 0;
    while (left > 0) {
        const ssize_t written = ::write(file_.fd(), data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            write_error_ = written < 0 ? errno : ENOSPC;
            // The buffer holds whole lines: the file ends at the last one that
            // reached it whole, so that what is there still replays.
            std::size_t whole = static_cast<std::size_t>(data - buffer_.data());
            while (whole > 0 && buffer_[whole - 1] != '\n') --whole;
            if (!file_.inPlace()) {
                [[maybe_unused]] const int cut = ::ftruncate(file_.fd(), static_cast<off_t>(written_ + whole));
            }
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (write_error_ == 0) written_ += used_;
    used_ = 0;
}

void TraceFile::makeRoom(std::size_t bytes) {
    flush();
    if (buffer_.size() < bytes) buffer_.resize(bytes);
}

void TraceFile::close() {
    if (closed_) return;
    closed_ = true;
    flush();
    if (write_error_ != 0) {
        file_.keepWritten();
        throw RecordError(file_.path() + ": cannot write the trace: " + std::strerror(write_error_));
    }
    file_.commit();
}

}  // namespace dv
