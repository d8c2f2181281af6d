// The window's painting of a whole frame full screen on 1920 x 1080: the sharp
// fit (1440 x 1080, blended across the blocks' edges) against the whole-number
// fit (1280 x 960), on a frame whose every pixel differs from its neighbours
// (each edge blended) and on the night sky (black with a few stars).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/sdl/frame_painter.h"

namespace {

std::vector<std::uint8_t> stripes() {
    std::vector<std::uint8_t> attributes(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) attributes[y * 640 + x] = static_cast<std::uint8_t>((x + 3 * y) % 16);
    }
    return attributes;
}

std::vector<std::uint8_t> nightSky() {
    std::vector<std::uint8_t> attributes(640 * 480, 0);
    std::uint32_t random = 7;
    for (int star = 0; star < 400; ++star) {
        random = random * 1664525u + 1013904223u;
        attributes[(random >> 8) % attributes.size()] = static_cast<std::uint8_t>(1 + (random >> 4) % 15);
    }
    return attributes;
}

void paintFrame(benchmark::State& state, dv::Fit fit, bool sky) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_XRGB8888);
    const std::vector<std::uint8_t> attributes = sky ? nightSky() : stripes();
    std::array<std::uint32_t, 16> palette{};
    for (std::uint32_t i = 0; i < 16; ++i) palette[i] = 65536 * (63 - i) + 256 * (4 * i) + i;
    const dv::Frame frame{attributes.data(), palette.data(), 0, 0};
    dv::FramePainter painter(fit);
    for (auto _ : state) {
        painter.invalidate();
        benchmark::DoNotOptimize(painter.paint(frame, *surface));
    }
    SDL_FreeSurface(surface);
}

BENCHMARK_CAPTURE(paintFrame, sharp_stripes, dv::Fit::Sharp, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(paintFrame, integer_stripes, dv::Fit::Integer, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(paintFrame, sharp_night_sky, dv::Fit::Sharp, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(paintFrame, integer_night_sky, dv::Fit::Integer, true)->Unit(benchmark::kMicrosecond);

}  // namespace
