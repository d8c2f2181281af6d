#pragma once
#include <string_view>

namespace dv {

// Receives one line per platform call, in the replay script format (see docs/).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void traceLine(std::string_view line) = 0;
};

}  // namespace dv
