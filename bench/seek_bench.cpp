// What a seek costs: the run played again on a fresh machine, unseen, up to the
// target frame (as the window and the page do before they show it), from the
// start or from the latest snapshot before the target (what the players do).
// On the reference run at several targets, and on a one-hour session that stays
// in the saucer scene. A frame step back is a seek to the frame before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "sequence/ahead_play.h"
#include "sequence/sequence.h"
#include "sequence/snapshots.h"
#include "session/session.h"
#include "session/key_timeline.h"

namespace dv {
namespace {

MachineConfig seekConfig();

void playUnseenTo(const std::vector<TimedKey>& keys, std::int64_t target_ns) {
    Outputs none;
    HeadlessHost host(KeySchedule(keys), std::nullopt, none);
    host.playUnseenUntil(target_ns);
    host.endAfter(target_ns);
    Machine machine(host, seekConfig());
    try {
        playShow(machine);
    } catch (const HostQuit&) {
    }
}

MachineConfig seekConfig() {
    MachineConfig config;
    config.start_time_of_day_ns = default_headless_start_ns;
    config.seed = 42;
    return config;
}

// The whole run with its snapshots, as a player has it after playing it once.
void playWithSnapshots(SnapshotStore& snapshots, const std::vector<TimedKey>& keys, std::int64_t end_ns) {
    snapshots.followKeys(keys);
    Outputs none;
    HeadlessHost host(KeySchedule(keys), std::nullopt, none);
    host.endAfter(end_ns);
    Machine machine(host, seekConfig());
    try {
        playShow(machine, &snapshots);
    } catch (const HostQuit&) {
    }
}

void seekFromSnapshot(SnapshotStore& snapshots, const std::vector<TimedKey>& keys, std::int64_t target_ns) {
    const SnapshotStore::BranchStart start = snapshots.branchAt(target_ns, keys);
    const std::optional<RunSnapshot>& from = start.from;
    Outputs none;
    HeadlessHost host(KeySchedule(start.keys.to_come), std::nullopt, none);
    host.playUnseenUntil(target_ns);
    host.endAfter(target_ns);
    Machine machine(host, seekConfig());
    try {
        if (from) {
            resumeShow(machine, *from, &snapshots);
        } else {
            playShow(machine, &snapshots);
        }
    } catch (const HostQuit&) {
    }
}

void BM_SeekWithSnapshots(benchmark::State& state, const char* timeline, std::int64_t length_s,
                          std::int64_t target_s) {
    const std::vector<TimedKey> keys = parseKeyTimeline(timeline);
    SnapshotStore snapshots;
    playWithSnapshots(snapshots, keys, length_s * 1'000'000'000);
    state.counters["snapshots"] = static_cast<double>(snapshots.size());
    state.counters["MiB"] = static_cast<double>(snapshots.bytes()) / (1 << 20);
    state.counters["widest_gap_s"] = static_cast<double>(snapshots.widestGapNs()) / 1e9;
    for (auto _ : state) seekFromSnapshot(snapshots, keys, target_s * 1'000'000'000);
}
BENCHMARK_CAPTURE(BM_SeekWithSnapshots, reference_run_to_54s, reference_key_timeline, 55, 54)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SeekWithSnapshots, one_hour_saucer_to_3599s, "12:space", 3600, 3599)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SeekWithSnapshots, one_hour_saucer_to_1800s, "12:space", 3600, 1800)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// Past the memory budget: the snapshots spread over ten hours.
BENCHMARK_CAPTURE(BM_SeekWithSnapshots, ten_hours_saucer_to_35999s, "12:space", 36000, 35999)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SeekWithSnapshots, ten_hours_saucer_to_18000s, "12:space", 36000, 18000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The snapshots' memory by the hour over a ten-hour run: it grows until the
// budget and stays there, the spacing widening instead.
class HourlyMemory final : public ResumeSink {
public:
    HourlyMemory(SnapshotStore& snapshots, benchmark::State& state) : snapshots_(snapshots), state_(state) {}
    void atResumePoint(const Run& run, ResumePoint point) override {
        snapshots_.atResumePoint(run, point);
        const std::int64_t hour = run.machine.lastFrameNs() / 3'600'000'000'000;
        if (hour <= hours_) return;
        hours_ = hour;
        state_.counters["MiB_at_" + std::to_string(hour) + "h"] = static_cast<double>(snapshots_.bytes()) / (1 << 20);
    }

private:
    SnapshotStore& snapshots_;
    benchmark::State& state_;
    std::int64_t hours_ = 0;
};

void BM_SnapshotMemoryOverTenHours(benchmark::State& state) {
    const std::vector<TimedKey> keys = parseKeyTimeline("12:space");
    for (auto _ : state) {
        SnapshotStore snapshots;
        snapshots.followKeys(keys);
        HourlyMemory memory(snapshots, state);
        Outputs none;
        HeadlessHost host(KeySchedule(keys), std::nullopt, none);
        host.endAfter(36'000'000'000'000 + 1'000'000'000);
        Machine machine(host, seekConfig());
        try {
            playShow(machine, &memory);
        } catch (const HostQuit&) {
        }
        state.counters["budget_MiB"] = static_cast<double>(SnapshotStore::default_budget_bytes) / (1 << 20);
        state.counters["KiB_each"] = static_cast<double>(snapshots.bytes()) / snapshots.size() / 1024;
        state.counters["widest_gap_s"] = static_cast<double>(snapshots.widestGapNs()) / 1e9;
    }
}
BENCHMARK(BM_SnapshotMemoryOverTenHours)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The same with the snapshots kept by a run played ahead, as a seek into time
// not yet watched finds them; and a preview of a moment of it.
void playAhead(SnapshotStore& snapshots, AheadPlay& ahead, const std::vector<TimedKey>& keys, std::int64_t end_ns) {
    snapshots.followKeys(keys);
    ahead.playUpTo(end_ns);
    while (ahead.work(std::chrono::milliseconds(20))) {
    }
}

void BM_SeekIntoTimePlayedAhead(benchmark::State& state) {
    const std::vector<TimedKey> keys = parseKeyTimeline("12:space");
    SnapshotStore snapshots;
    AheadPlay ahead(snapshots, seekConfig());
    playAhead(snapshots, ahead, keys, 3600LL * 1'000'000'000);
    state.counters["snapshots"] = static_cast<double>(snapshots.size());
    // Just before a snapshot: most of a spacing played unseen.
    const std::int64_t target_ns = state.range(0) * 1'000'000'000 - 1'000'000'000;
    for (auto _ : state) seekFromSnapshot(snapshots, keys, target_ns);
}
BENCHMARK(BM_SeekIntoTimePlayedAhead)->Arg(1800)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewOfTimePlayedAhead(benchmark::State& state) {
    const std::vector<TimedKey> keys = parseKeyTimeline("12:space");
    SnapshotStore snapshots;
    AheadPlay ahead(snapshots, seekConfig());
    playAhead(snapshots, ahead, keys, 3600LL * 1'000'000'000);
    std::int64_t target_ns = 1'000'000'000;
    for (auto _ : state) {
        // Moments over the hour, each at its own distance from the snapshot before.
        target_ns = (target_ns + 997'000'000'000) % (3590LL * 1'000'000'000);
        ahead.askPreview(target_ns);
        ahead.work(std::chrono::milliseconds(20));
        if (!ahead.takePreview()) state.SkipWithError("no preview");
    }
}
BENCHMARK(BM_PreviewOfTimePlayedAhead)->Unit(benchmark::kMillisecond)->UseRealTime();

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
