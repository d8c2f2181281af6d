// How fast the reference run (the built-in key timeline, headless) is recorded
// to each kind of recording, against the run recording nothing. The counter
// "x_real_time" is seconds of show per second of wall time, finishing the file
// included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"

namespace {

// The size of a recording: its file, or the files of a frame folder.
std::uintmax_t bytesOf(const std::filesystem::path& path) {
    if (!std::filesystem::is_directory(path)) return std::filesystem::file_size(path);
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path)) bytes += entry.file_size();
    return bytes;
}

void recordReferenceRun(benchmark::State& state, const std::string& ending, dv::VideoSettings video = {}) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dv_recording_bench" + ending)).string();
    double show_s = 0;
    for (auto _ : state) {
        // Each run writes a new file or folder, as a run of the player does.
        state.PauseTiming();
        std::filesystem::remove_all(path);
        state.ResumeTiming();
        dv::Outputs outputs;
        if (!ending.empty()) outputs.addRecorder(dv::openRecorder(path, video));
        dv::HeadlessHost host(dv::KeySchedule(dv::parseKeyTimeline(dv::reference_key_timeline)),
                              dv::idleLimitNsFor(1.0), outputs);
        dv::MachineConfig config;
        config.start_time_of_day_ns = dv::default_headless_start_ns;
        dv::Machine machine(host, config);
        try {
            dv::playShow(machine);
            machine.presentFinalFrame();
        } catch (const dv::HostQuit&) {
        }
        outputs.finish(machine.nowNs());
        show_s += static_cast<double>(machine.nowNs()) / 1e9;
    }
    state.counters["x_real_time"] = benchmark::Counter(show_s, benchmark::Counter::kIsRate);
    if (!ending.empty()) {
        state.counters["bytes"] = static_cast<double>(bytesOf(path));
        std::filesystem::remove_all(path);
    }
}

BENCHMARK_CAPTURE(recordReferenceRun, nothing, std::string())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(recordReferenceRun, mp4, std::string(".mp4"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, mp4_4x, std::string(".mp4"), dv::VideoSettings{4, dv::Chroma::Yuv420})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, mp4_4x_444, std::string(".mp4"), dv::VideoSettings{4, dv::Chroma::Yuv444})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, mp4_4x_crt, std::string(".mp4"),
                  dv::VideoSettings{4, dv::Chroma::Yuv420, dv::Look::Crt})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, webm, std::string(".webm"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, mkv, std::string(".mkv"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, framemd5, std::string(".framemd5"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, gif, std::string(".gif"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(recordReferenceRun, frame_folder, std::string("_frames/"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
