#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace dv {

// Receives one line per platform call, in the replay script format (see docs/).
// The machine writes each line in place: lineRoom gives room for it, endLine
// hands it over. A sink that takes whole lines implements traceLine alone; one
// that keeps lines in a buffer of its own gives out room in it.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void traceLine(std::string_view line) = 0;

    // Room for a line of up to `bytes` characters (its newline not counted),
    // valid until endLine.
    virtual char* lineRoom(std::size_t bytes) {
        if (line_.size() < bytes) line_.resize(bytes);
        return line_.data();
    }
    // The line written at lineRoom's room ends just before `end`.
    virtual void endLine(const char* end) {
        traceLine({line_.data(), static_cast<std::size_t>(end - line_.data())});
    }

private:
    std::string line_;
};

}  // namespace dv
