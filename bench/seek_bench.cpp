// What a seek costs: the run played again from the start on a fresh machine,
// unseen, up to the target frame (as the window and the page do before they show
// it). On the reference run at several targets, and on a one-hour session that
// stays in the saucer scene. A frame step back is a seek to the frame before.
#include <benchmark/benchmark.h>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"

namespace dv {
namespace {

void playUnseenTo(const std::vector<TimedKey>& keys, std::int64_t target_ns) {
    Outputs none;
    HeadlessHost host(KeySchedule(keys), std::nullopt, none);
    host.playUnseenUntil(target_ns);
    host.endAfter(target_ns);
    MachineConfig config;
    config.start_time_of_day_ns = default_headless_start_ns;
    config.seed = 42;
    Machine machine(host, config);
    try {
        playShow(machine);
    } catch (const HostQuit&) {
    }
}

void BM_SeekReferenceRun(benchmark::State& state) {
    const std::vector<TimedKey> keys = parseKeyTimeline(reference_key_timeline);
    const std::int64_t target_ns = state.range(0) * 1'000'000'000;
    for (auto _ : state) playUnseenTo(keys, target_ns);
}
BENCHMARK(BM_SeekReferenceRun)->Arg(10)->Arg(30)->Arg(54)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeekOneHourInTheSaucerScene(benchmark::State& state) {
    const std::vector<TimedKey> keys = parseKeyTimeline("12:space");
    for (auto _ : state) playUnseenTo(keys, 3600LL * 1'000'000'000);
}
BENCHMARK(BM_SeekOneHourInTheSaucerScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dv
