#pragma once
// A ScriptedHost that also keeps copies of the frames presented at chosen virtual
// times: for each requested time, the first frame at or after it.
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

    FrameKeepingHost(std::vector<std::pair<double, KeyEvent>> keys, std::vector<double> times_s)
        : ScriptedHost(std::move(keys)), kept(times_s.size()), times_s_(std::move(times_s)) {}

    void presentFrame(const Frame& frame, Machine& machine) override {
        for (std::size_t i = 0; i < times_s_.size(); ++i) {
            if (kept[i].time_ns < 0 && frame.time_ns >= static_cast<std::int64_t>(times_s_[i] * 1e9)) {
                kept[i].time_ns = frame.time_ns;
                kept[i].attributes.assign(frame.attributes, frame.attributes + 640 * 480);
            }
        }
        ScriptedHost::presentFrame(frame, machine);
    }

    std::vector<KeptFrame> kept;

private:
    std::vector<double> times_s_;
};

}  // namespace dv::test
