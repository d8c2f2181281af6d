#pragma once
// Keys with the virtual times at which a run receives them, and their delivery:
// every host presses a key at the first frame at or after its time, so that a
// run's keys land in the same frames whichever host plays it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/key_event.h"

namespace dv {

struct TimedKey {
    std::int64_t time_ns = 0;  // virtual time since the run began
    KeyEvent key;
};

class KeySchedule {
public:
    KeySchedule() = default;
    // `keys` in time order.
    explicit KeySchedule(std::vector<TimedKey> keys) : keys_(std::move(keys)) {}

    // Presses every key whose time is at or before the frame's.
    void deliverDue(std::int64_t frame_time_ns, MachinePort& machine) {
        for (; next_ < keys_.size() && keys_[next_].time_ns <= frame_time_ns; ++next_) {
            machine.pressKey(keys_[next_].key);
        }
    }
    bool keysMayCome() const { return next_ < keys_.size(); }
    // The keys not yet delivered.
    std::vector<TimedKey> remaining() const {
        return {keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end()};
    }

private:
    std::vector<TimedKey> keys_;
    std::size_t next_ = 0;
};

}  // namespace dv
