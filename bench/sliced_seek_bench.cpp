// What slicing costs a seek: an hour never played, played unseen by the window
// host (offscreen, in this process) in slices that give the window its turn,
// against the same hour played unseen by a plain headless run in the same
// iteration. speed_ratio is the headless time over the window's (at least 0.9
// is the aim).
#include <benchmark/benchmark.h>

#include <chrono>

#include "cli/seek_loop.h"
#include "hosts/headless/headless_host.h"
#include "session/key_timeline.h"
#include "support/offscreen_window.h"

namespace dv {
namespace {

constexpr std::int64_t hour_ns = 3600LL * 1'000'000'000;

Session saucerHour() {
    Session session;
    session.seed = 42;
    session.start_time_of_day_ns = default_headless_start_ns;
    session.keys = parseKeyTimeline("12:space");
    return session;
}

double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void playHeadless(const Session& session) {
    Outputs none;
    HeadlessHost host(KeySchedule(session.keys), std::nullopt, none);
    host.playUnseenUntil(hour_ns);
    host.endAfter(hour_ns);
    Machine machine(host, machineConfigFor(session, nullptr));
    playToEnd(machine, none);
}

void playSliced(const Session& session) {
    // The first frame shown ends the run.
    test::OffscreenWindow window([](const Frame&) { test::pushQuit(); });
    window.host->beginBranch(KeySchedule(session.keys), hour_ns, {});
    window.host->startClock();
    SnapshotStore snapshots;
    playSeeking(*window.host, session, window.outputs(), snapshots);
}

void BM_SlicedSeekToAnHourNeverPlayed(benchmark::State& state) {
    const Session session = saucerHour();
    double headless_s = 0;
    double sliced_s = 0;
    for (auto _ : state) {
        headless_s += secondsOf([&] { playHeadless(session); });
        const double sliced = secondsOf([&] { playSliced(session); });
        sliced_s += sliced;
        state.SetIterationTime(sliced);
    }
    state.counters["headless_s"] = headless_s / static_cast<double>(state.iterations());
    state.counters["speed_ratio"] = headless_s / sliced_s;
}
BENCHMARK(BM_SlicedSeekToAnHourNeverPlayed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace dv
