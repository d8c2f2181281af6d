// The machine's own overhead: what a platform call, a traced call, a busy-wait
// second and a second of sound cost in wall time.
#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/display.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace dv {
namespace {

class NullHost : public Host {
public:
    void presentFrame(const Frame&, MachinePort&) override {}
};

class NullTrace : public TraceSink {
public:
    void traceLine(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

// One second of virtual time spent polling the keyboard and the clock, as the
// show's credit line and light burst do.
void BM_BusyWaitVirtualSecond(benchmark::State& state) {
    for (auto _ : state) {
        NullHost host;
        Machine m(host, MachineConfig{});
        while (m.nowNs() < 1'000'000'000) {
            benchmark::DoNotOptimize(m.readKey());
            benchmark::DoNotOptimize(m.clockSeconds());
        }
    }
}
BENCHMARK(BM_BusyWaitVirtualSecond)->Unit(benchmark::kMillisecond);

// The 600 small calls of a saucer-scene pass, untraced and traced.
void BM_SaucerPassOfCalls(benchmark::State& state) {
    NullHost host;
    NullTrace trace;
    MachineConfig config;
    if (state.range(0) != 0) config.trace = &trace;
    Machine m(host, config);
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) m.drawLine(100, 300, 103.5f, 310, 15);
    }
    state.SetLabel(state.range(0) != 0 ? "traced" : "untraced");
}
BENCHMARK(BM_SaucerPassOfCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same calls made on a bare display: what is left of the untraced pass once
// this is taken away is the machine's own cost of a call.
void BM_SaucerPassOfBareCalls(benchmark::State& state) {
    Display display;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            benchmark::DoNotOptimize(display.drawLine(100, 300, 103.5f, 310, 15));
        }
    }
}
BENCHMARK(BM_SaucerPassOfBareCalls)->Unit(benchmark::kMicrosecond);

void BM_SynthesiseSecond(benchmark::State& state) {
    Speaker speaker;
    speaker.start({0, 1'000'000'000, static_cast<int>(state.range(0))});
    std::vector<std::int16_t> out(Synthesiser::sample_rate_hz);
    for (auto _ : state) {
        Synthesiser(speaker).render(0, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SynthesiseSecond)->Arg(50)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dv
