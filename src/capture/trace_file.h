#pragma once
// A trace written to a file, one line per platform call. Lines gather in a
// buffer that goes to the file in large blocks. After a write fails (a full
// disk) nothing more is written, and close() says why.
#include <string>
#include <string_view>

#include "platform/trace_sink.h"

namespace dv {

class TraceFile : public TraceSink {
public:
    explicit TraceFile(const std::string& path);  // throws RecordError naming the path
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    void traceLine(std::string_view line) override {
        buffer_.append(line);
        buffer_.push_back('\n');
        if (buffer_.size() >= block_bytes) flush();
    }
    // Writes what is buffered and closes; throws RecordError if anything could
    // not be written.
    void close();

private:
    static constexpr std::size_t block_bytes = 1 << 20;

    void flush();

    std::string path_;
    int fd_ = -1;
    std::string buffer_;
    int write_error_ = 0;  // of the first write that failed
};

}  // namespace dv
