// The whole show on the reference run (built-in key timeline, fixed seed and
// start time), headless without recording: the real-time factor is virtual
// seconds of show per wall second.
#include <benchmark/benchmark.h>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"

namespace dv {
namespace {

void BM_ReferenceRun(benchmark::State& state) {
    const std::vector<TimedKey> keys = parseKeyTimeline(reference_key_timeline);
    double virtual_seconds = 0;
    for (auto _ : state) {
        Outputs none;
        HeadlessHost host(KeySchedule(keys), idleLimitNsFor(1.0), none);
        MachineConfig config;
        config.start_time_of_day_ns = default_headless_start_ns;
        config.seed = 42;
        Machine machine(host, config);
        benchmark::DoNotOptimize(playShow(machine));
        virtual_seconds += static_cast<double>(machine.nowNs()) * 1e-9;
    }
    state.counters["real_time_factor"] =
        benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
    state.counters["virtual_s"] = virtual_seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReferenceRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dv
