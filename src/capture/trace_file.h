#pragma once
// A trace written to a file, one line per platform call. Lines are written in
// place in a buffer that goes to the file in large blocks. After a write fails
// (a full disk) nothing more is written, the file is cut back to its last whole
// line, and close() says why. As one of the run's outputs it takes no frames:
// finishing it closes it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.h"
#include "capture/output_file.h"
#include "platform/trace_sink.h"

namespace dv {

class TraceFile final : public TraceSink, public Recorder {
public:
    explicit TraceFile(const std::string& path);  // throws RecordError naming the path
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    char* lineRoom(std::size_t bytes) override {
        if (buffer_.size() - used_ <= bytes) [[unlikely]] makeRoom(bytes + 1);
        return buffer_.data() + used_;
    }
    void endLine(const char* end) override {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        buffer_[used_++] = '\n';
        if (used_ >= block_bytes) flush();
    }
    void traceLine(std::string_view line) override {
        char* const at = lineRoom(line.size());
        endLine(line.copy(at, line.size()) + at);
    }
    // Writes what is buffered and closes; throws RecordError if anything could
    // not be written.
    void close();

    void addFrame(const Frame&, std::span<const std::int16_t>) override {}
    void finish() override { close(); }
    bool needsSound() const override { return false; }

private:
    static constexpr std::size_t block_bytes = 1 << 20;
    // Room past a block for the line that fills it.
    static constexpr std::size_t line_bytes = 64 << 10;

    void flush();
    void makeRoom(std::size_t bytes);

    OutputFile file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // bytes in the file, whole lines
    int write_error_ = 0;        // of the first write that failed
    bool closed_ = false;
};

}  // namespace dv
