// How long the videos' picture (.mp4, .webm) takes to make from a frame whose
// every row changed, plain and with the monitor look, at the scales the look
// is recorded at: the share of the recording's time that is not the encoder's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/formats/scaled_yuv.h"
#include "platform/display.h"

namespace {

// Two frames of the night sky over the town, stars here and there on black
// above and lit windows below, with every row different between them.
std::vector<std::uint8_t> frameOf(int seed) {
    std::vector<std::uint8_t> attributes(dv::Display::width * dv::Display::height, 0);
    std::uint32_t random = 12345u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < dv::Display::height; ++y) {
        for (int x = 0; x < dv::Display::width; ++x) {
            random = random * 1664525u + 1013904223u;
            const bool star = (random >> 24) < 8;
            const bool town = y > 320 && ((x / 8 + y / 12 + seed) % 5 == 0);
            attributes[y * dv::Display::width + x] = town ? 14 : star ? static_cast<std::uint8_t>(1 + (random >> 8) % 15) : 0;
        }
    }
    return attributes;
}

void makePicture(benchmark::State& state, dv::VideoSettings settings) {
    const std::unique_ptr<dv::PictureFill> fill = dv::makeVideoPicture(settings);
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> picture(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    picture->format = settings.chroma == dv::Chroma::Yuv444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    picture->width = settings.scale * dv::Display::width;
    picture->height = settings.scale * dv::Display::height;
    av_frame_get_buffer(picture.get(), 0);
    fill->setPalette(dv::Display::defaultPalette().data());
    const std::vector<std::uint8_t> frames[2] = {frameOf(0), frameOf(1)};
    int n = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t>& frame = frames[n++ % 2];
        for (int y = 0; y < dv::Display::height; ++y) fill->fillRow(frame.data() + y * dv::Display::width, y, *picture);
        fill->finishPicture(*picture);
    }
}

using dv::Chroma;
using dv::Look;
BENCHMARK_CAPTURE(makePicture, plain_4x, dv::VideoSettings{4, Chroma::Yuv420, Look::Plain})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(makePicture, crt_3x, dv::VideoSettings{3, Chroma::Yuv420, Look::Crt})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(makePicture, crt_4x, dv::VideoSettings{4, Chroma::Yuv420, Look::Crt})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(makePicture, crt_4x_444, dv::VideoSettings{4, Chroma::Yuv444, Look::Crt})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
