#pragma once
// One run of the show's state on a machine with a scripted keyboard and a trace
// of every platform call, so that a test can call a scene or a step directly and
// look at what it did. By default the run starts as the show starts (display
// mode, seed) and the trace is cleared after; a run that outlives its limit ends
// with HostQuit instead of hanging.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "run/run.h"
#include "support/test_host.h"
#include "support/trace_calls.h"

namespace dv::test {

inline constexpr std::int64_t noon_ns = 12LL * 3600 * 1'000'000'000;

struct RigSettings {
    std::vector<TimedKey> keys{};
    std::int64_t start_time_of_day_ns = 0;
    std::optional<std::uint32_t> seed = 1234;
    double limit_seconds = 120;
    std::vector<double> kept_times_s{};  // frames kept in host.kept
    bool start_as_the_show = true;     // set the display mode and seed first
};

struct SceneRig {
    explicit SceneRig(RigSettings settings = {})
        : host(std::move(settings.keys), settings.limit_seconds, std::move(settings.kept_times_s)),
          machine(host, MachineConfig{.start_time_of_day_ns = settings.start_time_of_day_ns,
                                      .seed = settings.seed,
                                      .trace = &trace}),
          run(machine) {
        if (!settings.start_as_the_show) return;
        machine.setDisplayMode();
        machine.seedRandom(machine.clockSeconds());
        trace.lines.clear();
    }

    std::vector<TracedCall> calls() const { return parseTrace(trace.lines); }
    // The calls traced since the first `from` lines, and a pixel of the screen.
    std::vector<TracedCall> callsSince(std::size_t from) const {
        return parseTrace({trace.lines.begin() + static_cast<std::ptrdiff_t>(from), trace.lines.end()});
    }
    int pixel(int x, int y) const { return machine.display().pixel(x, y); }

    CollectingTrace trace;
    ScriptedHost host;
    Machine machine;
    Run run;
};

// A step that the show runs late (the light burst, the finale), on a machine
// that has run nothing before it: at noon, without a seed.
inline RigSettings lateStep(std::vector<TimedKey> keys = {}, std::vector<double> kept_times_s = {},
                            std::int64_t start_time_of_day_ns = noon_ns) {
    return {.keys = std::move(keys),
            .start_time_of_day_ns = start_time_of_day_ns,
            .seed = std::nullopt,
            .limit_seconds = 60,
            .kept_times_s = std::move(kept_times_s),
            .start_as_the_show = false};
}

}  // namespace dv::test
