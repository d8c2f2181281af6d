#include "hosts/sdl/pacing.h"

namespace dv {

Pacer::Clock::time_point Pacer::due(std::int64_t time_ns, Clock::time_point now) {
    const Clock::time_point due_at =
        base_wall_ + std::chrono::nanoseconds(time_ns - base_virtual_ns_);
    if (now - due_at <= rebase_after) return due_at;
    base_wall_ = now;
    base_virtual_ns_ = time_ns;
    return now;
}

}  // namespace dv
