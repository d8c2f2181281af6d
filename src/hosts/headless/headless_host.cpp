/*
 * Each frame first gets the keys due at its time, then goes to the outputs or past them unseen,
 * and last meets the idle test, so the frame that ends an idle run is still passed on.
 */
#include "hosts/headless/headless_host.h"

#include <utility>

namespace dv {

std::int64_t idleLimitNsFor(double speed) {
    // At speed 0.5 the limit doubles to 120 s; at 1 or more it stays 60 s.
    return speed >= 1.0 ? idle_limit_ns
                        : static_cast<std::int64_t>(static_cast<double>(idle_limit_ns) / speed);
}

HeadlessHost::HeadlessHost(KeySchedule keys, std::optional<std::int64_t> idle_limit_ns,
                           Outputs& outputs)
    : keys_(std::move(keys)), idle_limit_ns_(idle_limit_ns), outputs_(outputs) {}

void HeadlessHost::presentFrame(const Frame& frame, MachinePort& machine_port) {
    // Tested before delivery and output, so a frame past the end reaches neither.
    if (end_ns_ && frame.time_ns > *end_ns_) throw HostQuit{};
    LoggedPort machine(machine_port, frame.time_ns, log_);
    keys_.deliverDue(frame.time_ns, machine);
    if (frame.time_ns >= live_from_ns_) {
        outputs_.present(frame, machine.speaker());
    } else {
        outputs_.passUnseen(frame);
    }

    if (!idle_limit_ns_) return;
    if (keysMayCome() || machine.keysWaiting() > 0) {
        idle_since_ns_ = frame.time_ns;
    } else if (frame.time_ns - idle_since_ns_ >= *idle_limit_ns_) {
        stopped_idle_at_ns_ = frame.time_ns;
        throw HostQuit{};
    }
}

}  // namespace dv
