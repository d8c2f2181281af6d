#pragma once
// A machine on a scripted key timeline with every platform call traced, and a run
// on it, started as the show starts (display mode, seed), for scene tests. A run
// that outlives its virtual time limit ends with HostQuit instead of hanging.
#include <cstdint>
#include <utility>
#include <vector>

#include "main/run.h"
#include "platform/machine.h"
#include "support/test_host.h"
#include "support/trace_calls.h"

namespace dv::test {

class GuardedHost : public ScriptedHost {
public:
    GuardedHost(std::vector<std::pair<double, KeyEvent>> keys, double limit_seconds)
        : ScriptedHost(std::move(keys)), limit_ns_(static_cast<std::int64_t>(limit_seconds * 1e9)) {}

    void presentFrame(const Frame& frame, Machine& machine) override {
        ScriptedHost::presentFrame(frame, machine);
        if (frame.time_ns > limit_ns_) throw HostQuit{};
    }

private:
    std::int64_t limit_ns_;
};

struct SceneRig {
    explicit SceneRig(std::vector<std::pair<double, KeyEvent>> keys = {},
                      std::int64_t start_time_of_day_ns = 0, std::uint32_t seed = 1234,
                      double limit_seconds = 120)
        : host(std::move(keys), limit_seconds),
          machine(host, MachineConfig{.start_time_of_day_ns = start_time_of_day_ns,
                                      .seed = seed,
                                      .trace = &trace}),
          run(machine) {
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
    GuardedHost host;
    Machine machine;
    Run run;
};

}  // namespace dv::test
