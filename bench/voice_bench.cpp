// What the voiced sound costs: a frame's 800 samples as a run plays on, and the
// first frame after a cut, whose filters' state the voice derives from the last
// rest (the worst place: the last frame of the reference run's longest stream of
// tones, the departure and the burst's tone).
#include <benchmark/benchmark.h>

#include <vector>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/speaker_voice.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"

namespace dv {
namespace {

constexpr std::int64_t frame_samples = Synthesiser::sample_rate_hz / 60;

const Speaker& referenceSpeaker() {
    static const Speaker speaker = [] {
        Outputs none;
        HeadlessHost host(KeySchedule(parseKeyTimeline(reference_key_timeline)), idle_limit_ns, none);
        MachineConfig config;
        config.start_time_of_day_ns = default_headless_start_ns;
        config.seed = 42;
        Machine machine(host, config);
        try {
            playShow(machine);
        } catch (const HostQuit&) {
        }
        return machine.speaker();
    }();
    return speaker;
}

// The longest stream of tones, each beginning within a rest of the last: its
// first and last sample.
std::pair<std::int64_t, std::int64_t> longestStream(const std::vector<Tone>& tones) {
    std::pair<std::int64_t, std::int64_t> longest{0, 0};
    std::int64_t first = -1;
    std::int64_t end = -1;
    for (const Tone& tone : tones) {
        const std::int64_t from = Synthesiser::firstSampleAt(tone.start_ns);
        if (first < 0 || from >= end + cone_rest_samples) first = from;
        end = Synthesiser::firstSampleAt(tone.start_ns + tone.duration_ns);
        if (end - first > longest.second - longest.first) longest = {first, end};
    }
    return longest;
}

void voicedFrameGoingOn(benchmark::State& state) {
    const Speaker& speaker = referenceSpeaker();
    const auto [first, end] = longestStream(speaker.tones());
    SpeakerVoice voice;
    std::vector<std::int16_t> samples(frame_samples);
    std::int64_t at = first;
    for (auto _ : state) {
        voice.render(speaker, at, samples);
        benchmark::DoNotOptimize(samples.data());
        at = at + frame_samples < end ? at + frame_samples : first;
    }
}
BENCHMARK(voicedFrameGoingOn)->Unit(benchmark::kMicrosecond);

void voicedFrameAfterACut(benchmark::State& state) {
    const Speaker& speaker = referenceSpeaker();
    const auto [first, end] = longestStream(speaker.tones());
    state.counters["stream_ms"] = static_cast<double>(end - first) * 1000 / Synthesiser::sample_rate_hz;
    std::vector<std::int16_t> samples(frame_samples);
    for (auto _ : state) {
        SpeakerVoice voice;
        voice.render(speaker, end - frame_samples, samples);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(voicedFrameAfterACut)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dv
