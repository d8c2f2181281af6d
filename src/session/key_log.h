#pragma once
// The live run's record of keys: every key the show received with the virtual
// time of the frame that delivered it, and the last frame presented, so that a
// run can be saved as a session. A host wraps the machine in a LoggedPort for the
// duration of one presentFrame.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "session/timed_key.h"

namespace dv {

class KeyLog {
public:
    void add(std::int64_t time_ns, const KeyEvent& key) { keys_.push_back({time_ns, key}); }
    void noteFrame(std::int64_t time_ns) { last_frame_ns_ = time_ns; }
    const std::vector<TimedKey>& keys() const { return keys_; }
    std::int64_t lastFrameNs() const { return last_frame_ns_; }
    // A new branch of the run, which has received `delivered` so far.
    void restart(std::vector<TimedKey> delivered = {}) {
        keys_ = std::move(delivered);
        last_frame_ns_ = 0;
    }

private:
    std::vector<TimedKey> keys_;
    std::int64_t last_frame_ns_ = 0;
};

// The machine as a host sees it during one frame, with each key it presses
// logged at the frame's time.
class LoggedPort final : public MachinePort {
public:
    LoggedPort(MachinePort& machine, std::int64_t frame_time_ns, KeyLog& log)
        : machine_(machine), time_ns_(frame_time_ns), log_(log) {
        log_.noteFrame(frame_time_ns);
    }
    void pressKey(const KeyEvent& key) override {
        log_.add(time_ns_, key);
        machine_.pressKey(key);
    }
    const Speaker& speaker() const override { return machine_.speaker(); }
    std::int64_t nowNs() const override { return machine_.nowNs(); }
    bool halted() const override { return machine_.halted(); }
    std::size_t keysWaiting() const override { return machine_.keysWaiting(); }
    bool onStopScreen() const override { return machine_.onStopScreen(); }

private:
    MachinePort& machine_;
    std::int64_t time_ns_;
    KeyLog& log_;
};

}  // namespace dv
