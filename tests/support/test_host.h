#pragma once
// Hosts and trace sinks for tests: keys delivered at virtual times, frames kept
// on request, every platform call collected.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/key_event.h"
#include "platform/machine.h"

namespace dv::test {

inline KeyEvent character(char c) { return {KeyKind::Character, static_cast<std::uint8_t>(c)}; }
inline KeyEvent extended(std::uint8_t scan) { return {KeyKind::Extended, scan}; }

// Delivers each key at the first frame at or after its time; when the keys are
// spent, no more can come.
class ScriptedHost : public Host {
public:
    ScriptedHost() = default;
    explicit ScriptedHost(std::vector<std::pair<double, KeyEvent>> keys) : keys_(std::move(keys)) {}

    void presentFrame(const Frame& frame, Machine& machine) override {
        ++frames_presented;
        frame_times_ns.push_back(frame.time_ns);
        while (next_ < keys_.size() &&
               static_cast<std::int64_t>(keys_[next_].first * 1e9) <= frame.time_ns) {
            machine.pressKey(keys_[next_].second);
            ++next_;
        }
    }
    bool keysMayCome() const override { return next_ < keys_.size(); }

    std::int64_t frames_presented = 0;
    std::vector<std::int64_t> frame_times_ns;

private:
    std::vector<std::pair<double, KeyEvent>> keys_;
    std::size_t next_ = 0;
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
