#pragma once
// A ScriptedHost that also keeps copies of the frames presented at chosen virtual
// times (for each requested time, the first frame at or after it), and ends a run
// that outlives its virtual time limit with HostQuit instead of hanging.
#include <cstdint>
#include <utility>
#include <vector>

#include "support/test_host.h"

namespace dv::test {

class FrameKeepingHost : public ScriptedHost {
public:
    struct KeptFrame {
        std::int64_t time_ns = -1;  // -1 until a frame at or after the request came
        std::vector<std::uint8_t> attributes;
        std::uint8_t at(int x, int y) const { return attributes.at(y * 640 + x); }
    };

    FrameKeepingHost(std::vector<std::pair<double, KeyEvent>> keys, std::vector<double> times_s,
                     double limit_seconds)
        : ScriptedHost(std::move(keys)),
          kept(times_s.size()),
          times_s_(std::move(times_s)),
          limit_ns_(static_cast<std::int64_t>(limit_seconds * 1e9)) {}

    void presentFrame(const Frame& frame, Machine& machine) override {
        for (std::size_t i = 0; i < times_s_.size(); ++i) {
            if (kept[i].time_ns < 0 && frame.time_ns >= static_cast<std::int64_t>(times_s_[i] * 1e9)) {
                kept[i].time_ns = frame.time_ns;
                kept[i].attributes.assign(frame.attributes, frame.attributes + 640 * 480);
            }
        }
        ScriptedHost::presentFrame(frame, machine);
        if (frame.time_ns > limit_ns_) throw HostQuit{};
    }

    std::vector<KeptFrame> kept;

private:
    std::vector<double> times_s_;
    std::int64_t limit_ns_;
};

}  // namespace dv::test
