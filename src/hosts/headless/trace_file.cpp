/*
 * Writes lines through stdio without checking each one: the stream's error flag collects failures,
 * and close() raises them once.
 */
#include "hosts/headless/trace_file.h"

#include <cerrno>
#include <cstring>

#include "hosts/headless/recorder.h"

namespace dv {

TraceFile::TraceFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "w")) {
    if (!file_) throw RecordError(path + ": " + std::strerror(errno));
}

void TraceFile::traceLine(std::string_view line) {
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fputc('\n', file_.get());
}

void TraceFile::close() {
    if (!file_) return;
    // Released first, so that the throw below cannot lead to a second fclose.
    std::FILE* file = file_.release();
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) throw RecordError(path_ + ": the trace could not be written");
}

}  // namespace dv
