#pragma once
// A host and a trace sink for tests: keys delivered at their virtual times as
// every host delivers them, frames kept at chosen times, a run that outlives its
// limit ended, every platform call collected.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/key_event.h"
#include "platform/machine.h"
#include "session/timed_key.h"

namespace dv::test {

inline KeyEvent character(char c) { return {KeyKind::Character, static_cast<std::uint8_t>(c)}; }
inline KeyEvent extended(std::uint8_t scan) { return {KeyKind::Extended, scan}; }

// Keys at times in seconds (truncated to whole nanoseconds).
inline std::vector<TimedKey> keysAt(std::initializer_list<std::pair<double, KeyEvent>> keys) {
    std::vector<TimedKey> timed;
    for (const auto& [seconds, key] : keys) {
        timed.push_back({static_cast<std::int64_t>(seconds * 1e9), key});
    }
    return timed;
}

class ScriptedHost : public Host {
public:
    struct KeptFrame {
        std::int64_t time_ns = -1;  // -1 until a frame at or after the request came
        std::vector<std::uint8_t> attributes;
        std::uint8_t at(int x, int y) const { return attributes.at(y * 640 + x); }
    };

    // `limit_seconds`: a frame past it ends the run with HostQuit instead of
    // letting it hang. `kept_times_s`: for each, the first frame at or after it is
    // kept in `kept`.
    explicit ScriptedHost(std::vector<TimedKey> keys = {},
                          std::optional<double> limit_seconds = std::nullopt,
                          std::vector<double> kept_times_s = {})
        : kept(kept_times_s.size()), keys_(std::move(keys)), kept_times_s_(std::move(kept_times_s)) {
        if (limit_seconds) limit_ns_ = static_cast<std::int64_t>(*limit_seconds * 1e9);
    }

    void presentFrame(const Frame& frame, MachinePort& machine) override {
        ++frames_presented;
        frame_times_ns.push_back(frame.time_ns);
        for (std::size_t i = 0; i < kept_times_s_.size(); ++i) {
            if (kept[i].time_ns < 0 &&
                frame.time_ns >= static_cast<std::int64_t>(kept_times_s_[i] * 1e9)) {
                kept[i].time_ns = frame.time_ns;
                kept[i].attributes.assign(frame.attributes, frame.attributes + 640 * 480);
            }
        }
        keys_.deliverDue(frame.time_ns, machine);
        if (limit_ns_ && frame.time_ns > *limit_ns_) throw HostQuit{};
    }
    bool keysMayCome() const override { return keys_.keysMayCome(); }

    std::int64_t frames_presented = 0;
    std::vector<std::int64_t> frame_times_ns;
    std::vector<KeptFrame> kept;

private:
    KeySchedule keys_;
    std::vector<double> kept_times_s_;
    std::optional<std::int64_t> limit_ns_;
};

// The call names of trace lines: "0.25 readKey -> \"\"" gives "readKey".
inline std::string operationOf(const std::string& line) {
    const std::size_t start = line.find(' ') + 1;
    return line.substr(start, line.find(' ', start) - start);
}

class CollectingTrace : public TraceSink {
public:
    void traceLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

}  // namespace dv::test
