// The display's primitives at the sizes the show draws them, each beside its
// floor: plain memory writes of the same pixels. Scattered primitives (lines,
// ellipses) are set against single-byte stores to the same addresses
// (floor_stores) and against one memset of as many bytes (floor_memset); run
// primitives against a memset or memcpy of the same row spans (floor_spans).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/block_store.h"
#include "platform/display.h"

namespace {

using dv::BlockStore;
using dv::Display;
using dv::PasteMode;

using Draw = std::function<void(Display&)>;

constexpr int screen_pixels = Display::width * Display::height;

struct Span {
    int offset = 0;
    int length = 0;
};

struct Footprint {
    std::vector<int> offsets;
    std::vector<Span> spans;
    std::int64_t pixels() const { return static_cast<std::int64_t>(offsets.size()); }
};

// The pixels that differ between two screens, as addresses and as row spans.
void addChanges(const Display& before, const Display& after, Footprint& footprint) {
    bool in_span = false;
    for (int i = 0; i < screen_pixels; ++i) {
        const bool changed = before.pixels()[i] != after.pixels()[i];
        if (i % Display::width == 0) in_span = false;
        if (!changed) {
            in_span = false;
            continue;
        }
        footprint.offsets.push_back(i);
        if (in_span) {
            ++footprint.spans.back().length;
        } else {
            footprint.spans.push_back({.offset = i, .length = 1});
        }
        in_span = true;
    }
}

// What the draws write on the screen the setup leaves, each draw measured on its
// own, so that pixels a later draw writes again are counted again.
Footprint footprintOf(const Draw& setup, const std::vector<Draw>& draws) {
    Footprint footprint;
    Display before;
    setup(before);
    for (const Draw& draw : draws) {
        Display after = before;
        draw(after);
        addChanges(before, after, footprint);
    }
    return footprint;
}

Footprint rectangle(int x, int y, int width, int height) {
    Footprint footprint;
    for (int row = y; row < y + height; ++row) {
        footprint.spans.push_back({.offset = row * Display::width + x, .length = width});
        for (int column = x; column < x + width; ++column) {
            footprint.offsets.push_back(row * Display::width + column);
        }
    }
    return footprint;
}

void nothing(Display&) {}

void runDraws(benchmark::State& state, const Draw& setup, const std::vector<Draw>& draws,
              std::int64_t pixels) {
    Display display;
    setup(display);
    for (auto _ : state) {
        for (const Draw& draw : draws) draw(display);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

// A flood fill changes what it fills, so the screen is set up again, untimed,
// between fills. The setup may hold several regions, each filled from its own
// seed; an iteration fills them all, and `per_fill` is the time of one fill.
void runFills(benchmark::State& state, const Draw& setup, const std::vector<Draw>& fills,
              std::int64_t pixels) {
    Display blank;
    setup(blank);
    Display display = blank;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const Draw& fill : fills) fill(display);
        benchmark::ClobberMemory();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        display = blank;
    }
    const auto fill_count = static_cast<double>(state.iterations() * fills.size());
    state.counters["per_fill"] =
        benchmark::Counter(fill_count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * fills.size() * pixels);
}

void floorStores(benchmark::State& state, const Footprint& footprint) {
    std::vector<std::uint8_t> screen(screen_pixels, 0);
    for (auto _ : state) {
        for (const int offset : footprint.offsets) screen[offset] = 15;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * footprint.pixels());
}

void floorMemset(benchmark::State& state, std::int64_t pixels) {
    std::vector<std::uint8_t> screen(screen_pixels, 0);
    for (auto _ : state) {
        std::memset(screen.data(), 15, pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

enum class Floor { Memset, Memcpy };

void floorSpans(benchmark::State& state, const Footprint& footprint, Floor floor) {
    std::vector<std::uint8_t> screen(screen_pixels, 0);
    const std::vector<std::uint8_t> source(screen_pixels, 7);
    for (auto _ : state) {
        for (const Span& span : footprint.spans) {
            if (floor == Floor::Memcpy) {
                std::memcpy(screen.data() + span.offset, source.data() + span.offset, span.length);
            } else {
                std::memset(screen.data() + span.offset, 15, span.length);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * footprint.pixels());
}

// A scattered primitive (or a sequence of them), with both of its floors.
void addScattered(const std::string& name, const std::vector<Draw>& draws) {
    const Footprint footprint = footprintOf(nothing, draws);
    const std::int64_t pixels = footprint.pixels();
    benchmark::RegisterBenchmark(name.c_str(), [draws, pixels](benchmark::State& state) {
        runDraws(state, nothing, draws, pixels);
    });
    benchmark::RegisterBenchmark((name + "/floor_stores").c_str(),
                                 [footprint](benchmark::State& state) {
                                     floorStores(state, footprint);
                                 });
    benchmark::RegisterBenchmark((name + "/floor_memset").c_str(),
                                 [pixels](benchmark::State& state) { floorMemset(state, pixels); });
}

// A run primitive that may be repeated on its own result, with its span floor.
void addRuns(const std::string& name, const Draw& setup, const Draw& draw,
             const Footprint& footprint, Floor floor) {
    benchmark::RegisterBenchmark(name.c_str(), [setup, draw, footprint](benchmark::State& state) {
        runDraws(state, setup, {draw}, footprint.pixels());
    });
    benchmark::RegisterBenchmark((name + "/floor_spans").c_str(),
                                 [footprint, floor](benchmark::State& state) {
                                     floorSpans(state, footprint, floor);
                                 });
}

// The floor of a flood fill: memsets of its spans, timed like the fill, on a
// screen that has just been set up again, so that both start from the same caches.
void floorFillSpans(benchmark::State& state, const Display& blank, const Footprint& footprint,
                    std::size_t fill_count) {
    std::vector<std::uint8_t> screen(screen_pixels, 0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < fill_count; ++i) {
            for (const Span& span : footprint.spans) {
                std::memset(screen.data() + span.offset, 15, span.length);
            }
        }
        benchmark::ClobberMemory();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        std::memcpy(screen.data(), blank.pixels(), screen_pixels);
    }
    state.counters["per_fill"] = benchmark::Counter(
        static_cast<double>(state.iterations() * fill_count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * fill_count * footprint.pixels());
}

// Flood fills of equal regions, each drawn by one setup call and filled by its fill.
void addFills(const std::string& name, const std::vector<Draw>& setups,
              const std::vector<Draw>& fills) {
    const Draw setup = [setups](Display& d) { for (const Draw& s : setups) s(d); };
    const Footprint footprint = footprintOf(setups.front(), {fills.front()});
    benchmark::RegisterBenchmark(name.c_str(), [setup, fills, footprint](benchmark::State& state) {
        runFills(state, setup, fills, footprint.pixels());
    })->UseManualTime();
    benchmark::RegisterBenchmark((name + "/floor_spans").c_str(),
                                 [setup, footprint, count = fills.size()](benchmark::State& state) {
                                     Display blank;
                                     setup(blank);
                                     floorFillSpans(state, blank, footprint, count);
                                 })->UseManualTime();
}

Draw circle(float x, float y, float radius, float colour, float aspect = 1.0f) {
    return [=](Display& d) { d.drawEllipse(x, y, radius, colour, aspect); };
}

Draw line(float x1, float y1, float x2, float y2) {
    return [=](Display& d) { d.drawLine(x1, y1, x2, y2, 15); };
}

// The shaded head of a night-scene face: 16 rings of 8 circles, radii 0 to 15,
// centred on the eight neighbours of the centre.
std::vector<Draw> shadedDisc(float x, float y) {
    constexpr int neighbours[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1},
                                      {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    std::vector<Draw> draws;
    float shade = 0;
    for (int r = 1; r <= 16; ++r) {
        shade += 0.9f;
        for (const auto& n : neighbours) {
            draws.push_back(circle(x + n[0], y + n[1], static_cast<float>(r - 1), 15 - shade));
        }
    }
    return draws;
}

BlockStore capturedStore(int width, int height, std::int32_t capacity_bytes) {
    Display display;
    display.fillBox(0, 0, 639, 479, 9);
    BlockStore store("bench", capacity_bytes);
    display.captureBlock(10, 10, static_cast<float>(10 + width - 1),
                         static_cast<float>(10 + height - 1), store);
    return store;
}

void addCapture(const std::string& name, int width, int height, std::int32_t capacity_bytes) {
    const auto store = std::make_shared<BlockStore>("bench", capacity_bytes);
    const Draw capture = [store, width, height](Display& d) {
        d.captureBlock(100, 100, static_cast<float>(100 + width - 1),
                       static_cast<float>(100 + height - 1), *store);
    };
    addRuns(name, nothing, capture, rectangle(100, 100, width, height), Floor::Memcpy);
}

void addPaste(const std::string& name, int width, int height, std::int32_t capacity_bytes,
              PasteMode mode) {
    const auto store = std::make_shared<BlockStore>(capturedStore(width, height, capacity_bytes));
    const Draw paste = [store, mode](Display& d) { d.pasteBlock(100, 100, *store, mode); };
    addRuns(name, nothing, paste, rectangle(100, 100, width, height), Floor::Memcpy);
}

void addBox(const std::string& name, int x, int y, int width, int height) {
    const Draw box = [=](Display& d) {
        d.fillBox(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width - 1),
                  static_cast<float>(y + height - 1), 15);
    };
    addRuns(name, nothing, box, rectangle(x, y, width, height), Floor::Memset);
}

void addText(const std::string& name, int length) {
    const std::string text(length, 'W');
    const Draw print = [text](Display& d) {
        d.setTextPosition(28, 8);
        d.printText(text, true);
    };
    addRuns(name, nothing, print, rectangle(56, 432, 8 * length, 16), Floor::Memset);
}

int registerAll() {
    addScattered("Ellipse/circle_r5", {circle(320, 240, 5, 15)});
    addScattered("Ellipse/circle_r15", {circle(320, 240, 15, 15)});
    addScattered("Ellipse/circle_r200", {circle(320, 240, 200, 15)});
    addScattered("Ellipse/r200_aspect0.2", {circle(320, 240, 200, 15, 0.2f)});
    addScattered("Ellipse/shaded_disc_16x8", shadedDisc(320, 240));
    addScattered("Line/horizontal_20", {line(100, 100, 119, 100)});
    addScattered("Line/horizontal_340", {line(100, 100, 439, 100)});
    addScattered("Line/diagonal_20", {line(100, 100, 119, 119)});
    addScattered("Line/diagonal_340", {line(100, 50, 439, 389)});

    addBox("Box/9x9", 100, 100, 9, 9);
    addBox("Box/51x2", 100, 100, 51, 2);
    addBox("Box/full_screen", 0, 0, Display::width, Display::height);

    // 40 discs a row, 30 rows; five hulls one above the other.
    std::vector<Draw> discs;
    std::vector<Draw> disc_fills;
    for (int y = 8; y < Display::height; y += 16) {
        for (int x = 8; x < Display::width; x += 16) {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            discs.push_back(circle(fx, fy, 5, 15));
            disc_fills.push_back([=](Display& d) { d.floodFill(fx, fy, 15); });
        }
    }
    addFills("FloodFill/disc_r5", discs, disc_fills);
    std::vector<Draw> hulls;
    std::vector<Draw> hull_fills;
    for (int y = 48; y < Display::height - 40; y += 96) {
        const auto fy = static_cast<float>(y);
        hulls.push_back(circle(320, fy, 200, 8, 0.2f));
        hull_fills.push_back([=](Display& d) { d.floodFill(320, fy, 8); });
    }
    addFills("FloodFill/hull_400x80", hulls, hull_fills);
    addFills("FloodFill/empty_screen", {nothing}, {[](Display& d) { d.floodFill(320, 240, 15); }});
    benchmark::RegisterBenchmark("FloodFill/empty_screen/floor_full_frame_memset",
                                 [](benchmark::State& state) { floorMemset(state, screen_pixels); });

    addCapture("Block/capture_25x17", 25, 17, 4004);
    addCapture("Block/capture_7x121", 7, 121, 2004);
    addPaste("Block/paste_25x17", 25, 17, 4004, PasteMode::Copy);
    addPaste("Block/paste_7x121", 7, 121, 2004, PasteMode::Copy);
    addPaste("Block/paste_and_10x10", 10, 10, 4004, PasteMode::And);

    addText("Text/line_69", 69);
    return 0;
}

const int registered = registerAll();

}  // namespace
