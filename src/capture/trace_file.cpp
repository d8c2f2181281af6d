#include "capture/trace_file.h"

#include <cerrno>
#include <cstring>

#include "capture/capture.h"

namespace dv {

TraceFile::TraceFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "w")) {
    if (!file_) throw RecordError(path + ": " + std::strerror(errno));
}

void TraceFile::traceLine(std::string_view line) {
    if (!file_ || write_error_ != 0) return;
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fputc('\n', file_.get()) == EOF) {
        write_error_ = errno;
    }
}

void TraceFile::close() {
    if (!file_) return;
    if (std::fclose(file_.release()) != 0 && write_error_ == 0) write_error_ = errno;
    if (write_error_ != 0) {
        throw RecordError(path_ + ": cannot write the trace: " + std::strerror(write_error_));
    }
}

}  // namespace dv
