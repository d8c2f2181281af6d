#pragma once
// A machine on a scripted host with every platform call traced, and a run over it,
// for tests that drive show code directly and read what it did from the trace and
// the screen.
#include <cstdint>
#include <utility>
#include <vector>

#include "main/run.h"
#include "support/test_host.h"
#include "support/trace_calls.h"

namespace dv::test {

class TracedMachine {
public:
    explicit TracedMachine(std::vector<std::pair<double, KeyEvent>> keys = {},
                           std::uint32_t seed = 1)
        : host(std::move(keys)), machine(host, configFor(trace, seed)), run(machine) {
        machine.seedRandom(0);  // the configured seed replaces this one
    }

    // The calls traced since `from` (a value of mark()).
    std::vector<TracedCall> callsSince(std::size_t from = 0) const {
        return parseTrace(std::vector<std::string>(trace.lines.begin() + from, trace.lines.end()));
    }
    std::size_t mark() const { return trace.lines.size(); }
    int pixel(int x, int y) const { return machine.display().pixel(x, y); }

    ScriptedHost host;
    CollectingTrace trace;
    Machine machine;
    Run run;

private:
    static MachineConfig configFor(CollectingTrace& trace, std::uint32_t seed) {
        MachineConfig config;
        config.seed = seed;
        config.trace = &trace;
        return config;
    }
};

}  // namespace dv::test
