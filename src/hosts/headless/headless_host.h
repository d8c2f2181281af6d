#pragma once
// The show on virtual time, as fast as the machine allows: keys from a schedule,
// every frame to the run's outputs, and an end to a run that no key can end.
#include <cstdint>
#include <optional>

#include "capture/capture.h"
#include "platform/host.h"
#include "session/key_log.h"
#include "session/timed_key.h"
#include "session/tour.h"

namespace dv {

// Where the clock stands at the start of a headless run unless --start-time says.
inline constexpr std::int64_t default_headless_start_ns = 21LL * 3600 * 1'000'000'000;

// How long a headless run goes on once its keys are spent and no key is waiting,
// at --speed 1: the show's loops end only on a key, so without one the run would
// never end. Slower machines get proportionally longer.
inline constexpr std::int64_t idle_limit_ns = 60LL * 1'000'000'000;
std::int64_t idleLimitNsFor(double speed);

class HeadlessHost : public Host {
public:
    // `idle_limit_ns`: stop the run (HostQuit) after this long without a key to come
    // or to read; nullopt runs until the machine stops presenting.
    HeadlessHost(KeySchedule keys, std::optional<std::int64_t> idle_limit_ns, Outputs& outputs);

    // Frames before `time_ns` are played unseen: their keys are delivered, but
    // they reach no output (--start-at).
    void playUnseenUntil(std::int64_t time_ns) { live_from_ns_ = time_ns; }
    // Ends the run (HostQuit) at the first frame after `time_ns`, with keys held to
    // come until then, as the run that saved a session ended; no idle rule.
    void endAfter(std::int64_t time_ns) {
        end_ns_ = time_ns;
        idle_limit_ns_.reset();
    }

    // The tour types its keys at the frames they are due, as if typed.
    void tourWith(const Tour* tour) { tour_ = tour; }

    void presentFrame(const Frame& frame, MachinePort& machine) override;
    bool keysMayCome() const override {
        return tour_ || keys_.keysMayCome() || (end_ns_ && log_.lastFrameNs() < *end_ns_);
    }

    // Every key the run received, and its last frame.
    const KeyLog& keyLog() const { return log_; }

    // Set when the run was stopped by the idle rule, at that frame's time.
    std::optional<std::int64_t> stoppedIdleAtNs() const { return stopped_idle_at_ns_; }

private:
    KeySchedule keys_;
    std::optional<std::int64_t> idle_limit_ns_;
    Outputs& outputs_;
    std::int64_t idle_since_ns_ = 0;
    std::optional<std::int64_t> stopped_idle_at_ns_;
    std::int64_t live_from_ns_ = 0;
    std::optional<std::int64_t> end_ns_;
    KeyLog log_;
    const Tour* tour_ = nullptr;
};

}  // namespace dv
