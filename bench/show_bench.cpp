// The whole show on the reference run (built-in key timeline, fixed seed and
// start time), headless without recording: the real-time factor is virtual
// seconds of show per wall second. The traced case writes the run's trace to a
// sink that keeps nothing but its size: what the trace's lines cost to make.
#include <benchmark/benchmark.h>

#include <string_view>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"

namespace dv {
namespace {

class CountingTrace : public TraceSink {
public:
    void traceLine(std::string_view line) override {
        bytes += line.size() + 1;
        ++lines;
    }
    std::int64_t bytes = 0;
    std::int64_t lines = 0;
};

void referenceRun(benchmark::State& state, TraceSink* trace) {
    const std::vector<TimedKey> keys = parseKeyTimeline(reference_key_timeline);
    double virtual_seconds = 0;
    for (auto _ : state) {
        Outputs none;
        HeadlessHost host(KeySchedule(keys), idleLimitNsFor(1.0), none);
        MachineConfig config;
        config.start_time_of_day_ns = default_headless_start_ns;
        config.seed = 42;
        config.trace = trace;
        Machine machine(host, config);
        benchmark::DoNotOptimize(playShow(machine));
        virtual_seconds += static_cast<double>(machine.nowNs()) * 1e-9;
    }
    state.counters["real_time_factor"] =
        benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
    state.counters["virtual_s"] = virtual_seconds / static_cast<double>(state.iterations());
}

void BM_ReferenceRun(benchmark::State& state) { referenceRun(state, nullptr); }
BENCHMARK(BM_ReferenceRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceRunTraced(benchmark::State& state) {
    CountingTrace trace;
    referenceRun(state, &trace);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(trace.lines) / runs;
    state.counters["bytes"] = static_cast<double>(trace.bytes) / runs;
}
BENCHMARK(BM_ReferenceRunTraced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dv
