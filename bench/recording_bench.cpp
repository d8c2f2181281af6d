// How fast the recorders encode: a synthetic show (a starry night with moving
// figures, then a rain of dashes) with a square-wave tone, recorded to each
// format. The counter "x_real_time" is seconds of show recorded per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hosts/headless/gif_recorder.h"
#include "hosts/headless/mkv_recorder.h"
#include "hosts/headless/mp4_recorder.h"
#include "platform/display.h"

namespace {

constexpr int width = dv::Display::width;
constexpr int height = dv::Display::height;
constexpr int samples_per_frame = 800;

// Pictures in the manner of the show: a fixed field of single-pixel stars, 20
// boxes that move a little every frame, and from the middle on dashes that pile
// up over the whole screen.
class SyntheticShow {
public:
    SyntheticShow() : pixels_(width * height, 0) {
        for (int a = 0; a < 16; ++a) {
            palette_[a] = static_cast<std::uint32_t>((a * 4) | ((63 - a * 4) << 8) | ((a * 3) << 16));
        }
        std::mt19937 random(7);
        for (int i = 0; i < 400; ++i) pixels_[random() % (width * height)] = 1 + random() % 15;
    }

    dv::Frame next(int index, int frame_count) {
        std::mt19937 random(static_cast<unsigned>(index));
        if (index < frame_count / 2) {
            for (int b = 0; b < 20; ++b) {
                const int x0 = (b * 31 + index) % (width - 20);
                const int y0 = 300 + (b % 5) * 30;
                box(x0 - 1, y0, 20, 20, 0);
                box(x0, y0, 20, 20, 2 + b % 13);
            }
        } else {
            for (int d = 0; d < 30; ++d) {
                box(static_cast<int>(random() % (width - 8)), static_cast<int>(random() % height), 8, 1,
                    random() % 2 == 0 ? 8 : 0);
            }
        }
        return {pixels_.data(), palette_.data(), index, index * 1'000'000'000LL / 60};
    }

private:
    void box(int x0, int y0, int w, int h, int colour) {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x) {
                pixels_[y * width + x] = static_cast<std::uint8_t>(colour);
            }
        }
    }

    std::vector<std::uint8_t> pixels_;
    std::array<std::uint32_t, 16> palette_{};
};

std::vector<std::int16_t> tone(int frame_count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frame_count) * samples_per_frame);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 55) % 2 == 0 ? 12000 : -12000;
    return samples;
}

template <auto open>
void recordSyntheticShow(benchmark::State& state, const char* ending) {
    const int frame_count = static_cast<int>(state.range(0));
    const std::vector<std::int16_t> samples = tone(frame_count);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dv_recording_bench" + std::string(ending))).string();
    for (auto _ : state) {
        SyntheticShow show;
        auto recorder = open(path);
        for (int i = 0; i < frame_count; ++i) {
            recorder->addFrame(show.next(i, frame_count),
                               std::span(samples).subspan(static_cast<std::size_t>(i) * samples_per_frame,
                                                          samples_per_frame));
        }
        recorder->finish();
    }
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(frame_count) / 60.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_RecordMp4(benchmark::State& state) { recordSyntheticShow<dv::openMp4Recorder>(state, ".mp4"); }
void BM_RecordMkv(benchmark::State& state) { recordSyntheticShow<dv::openMkvRecorder>(state, ".mkv"); }
void BM_RecordGif(benchmark::State& state) { recordSyntheticShow<dv::openGifRecorder>(state, ".gif"); }

BENCHMARK(BM_RecordMp4)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RecordMkv)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RecordGif)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
