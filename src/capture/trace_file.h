#pragma once
// A trace written to a file, one line per platform call. After a write fails (a
// full disk) nothing more is written, and close() says why.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace dv {

class TraceFile : public TraceSink {
public:
    explicit TraceFile(const std::string& path);  // throws RecordError naming the path
    void traceLine(std::string_view line) override;
    // Flushes and closes; throws RecordError if anything could not be written.
    void close();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    int write_error_ = 0;  // of the first write that failed
};

}  // namespace dv
