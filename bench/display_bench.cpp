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
#include "platform/pixel_runs.h"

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

// Times `draw`, a callable of its own type rather than a Draw, so that the timed
// loop calls the display as the machine does, without a std::function between.
template <typename DrawAll>
void runDraws(benchmark::State& state, const Draw& setup, const DrawAll& draw,
              std::int64_t pixels) {
    Display display;
    setup(display);
    for (auto _ : state) {
        draw(display);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

// A fill's seed point and colour.
struct Seed {
    float x = 0;
    float y = 0;
    float colour = 0;
};

// The whole screen as a block, to set a screen up again by pasting it. A paste
// copies row by row; copying the whole display instead (one memmove of the frame)
// takes over ten times as long on this machine when the two frames lie 16 bytes
// apart modulo the page size, as they can, and would leave different caches.
BlockStore wholeScreen(const Display& display) {
    Display copy = display;
    BlockStore store("bench", static_cast<std::int32_t>(
                                  BlockStore::bytesNeeded(Display::width, Display::height)));
    copy.captureBlock(0, 0, Display::width - 1, Display::height - 1, store);
    return store;
}

// A flood fill changes what it fills, so the screen is set up again, untimed,
// between fills. The setup may hold several regions, each filled from its own
// seed; an iteration fills them all, and `per_fill` is the time of one fill.
void runFills(benchmark::State& state, const Draw& setup, const std::vector<Seed>& seeds,
              std::int64_t pixels) {
    Display display;
    setup(display);
    const BlockStore blank = wholeScreen(display);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const Seed& seed : seeds) display.floodFill(seed.x, seed.y, seed.colour);
        benchmark::ClobberMemory();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        display.pasteBlock(0, 0, blank, PasteMode::Copy);
    }
    const auto fill_count = static_cast<double>(state.iterations() * seeds.size());
    state.counters["per_fill"] =
        benchmark::Counter(fill_count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * seeds.size() * pixels);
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

// A scattered primitive, or a sequence of them, with both of its floors. `draw`
// is timed; `pieces` are the primitives it draws, each measured on its own for
// the floors, so that pixels a later one writes again are counted again.
template <typename DrawAll>
void addScattered(const std::string& name, const DrawAll& draw, const std::vector<Draw>& pieces) {
    const Footprint footprint = footprintOf(nothing, pieces);
    const std::int64_t pixels = footprint.pixels();
    benchmark::RegisterBenchmark(name.c_str(), [draw, pixels](benchmark::State& state) {
        runDraws(state, nothing, draw, pixels);
    });
    benchmark::RegisterBenchmark((name + "/floor_stores").c_str(),
                                 [footprint](benchmark::State& state) {
                                     floorStores(state, footprint);
                                 });
    benchmark::RegisterBenchmark((name + "/floor_memset").c_str(),
                                 [pixels](benchmark::State& state) { floorMemset(state, pixels); });
}

template <typename DrawOne>
void addScattered(const std::string& name, const DrawOne& draw) {
    addScattered(name, draw, {draw});
}

// A run primitive that may be repeated on its own result, with its span floor.
template <typename DrawOnce>
void addRuns(const std::string& name, const Draw& setup, const DrawOnce& draw,
             const Footprint& footprint, Floor floor) {
    benchmark::RegisterBenchmark(name.c_str(), [setup, draw, footprint](benchmark::State& state) {
        runDraws(state, setup, draw, footprint.pixels());
    });
    benchmark::RegisterBenchmark((name + "/floor_spans").c_str(),
                                 [footprint, floor](benchmark::State& state) {
                                     floorSpans(state, footprint, floor);
                                 });
}

enum class FillFloor { Write, ReadWrite };

// The floors of a flood fill: memsets of the spans that the fills write (Write),
// or a memchr over each span, as a fill must read a pixel to know that it is not
// the border, before its memset (ReadWrite). They are timed like the fills, on a
// screen that has just been set up again in the same way, and write the same
// addresses, so that both start from the same caches.
void floorFillSpans(benchmark::State& state, const Display& blank, const Footprint& footprint,
                    std::size_t fill_count, FillFloor floor) {
    std::vector<std::uint8_t> screen(blank.pixels(), blank.pixels() + screen_pixels);
    std::int64_t found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const Span& span : footprint.spans) {
            std::uint8_t* first = screen.data() + span.offset;
            if (floor == FillFloor::ReadWrite) {
                found += std::memchr(first, 15, span.length) != nullptr;
            }
            std::memset(first, 15, span.length);
        }
        benchmark::ClobberMemory();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        for (int y = 0; y < Display::height; ++y) {
            dv::copyRun(screen.data() + y * Display::width, blank.pixels() + y * Display::width,
                        Display::width);
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["per_fill"] = benchmark::Counter(
        static_cast<double>(state.iterations() * fill_count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * footprint.pixels());
}

// Flood fills of equal regions, each drawn by one setup call and filled from its seed.
void addFills(const std::string& name, const std::vector<Draw>& setups,
              const std::vector<Seed>& seeds) {
    const Draw setup = [setups](Display& d) { for (const Draw& s : setups) s(d); };
    const Draw fill_all = [seeds](Display& d) {
        for (const Seed& seed : seeds) d.floodFill(seed.x, seed.y, seed.colour);
    };
    const Footprint footprint = footprintOf(setup, {fill_all});
    const std::int64_t pixels_per_fill = footprint.pixels() / static_cast<std::int64_t>(seeds.size());
    benchmark::RegisterBenchmark(name.c_str(), [setup, seeds, pixels_per_fill](benchmark::State& state) {
        runFills(state, setup, seeds, pixels_per_fill);
    })->UseManualTime();
    const std::pair<const char*, FillFloor> floors[] = {{"/floor_spans", FillFloor::Write},
                                                        {"/floor_read_write", FillFloor::ReadWrite}};
    for (const auto& [suffix, floor] : floors) {
        benchmark::RegisterBenchmark(
            (name + suffix).c_str(),
            [setup, footprint, count = seeds.size(), floor = floor](benchmark::State& state) {
                Display blank;
                setup(blank);
                floorFillSpans(state, blank, footprint, count, floor);
            })->UseManualTime();
    }
}

auto circle(float x, float y, float radius, float colour, float aspect = 1.0f) {
    return [=](Display& d) { d.drawEllipse(x, y, radius, colour, aspect); };
}

auto line(float x1, float y1, float x2, float y2) {
    return [=](Display& d) { d.drawLine(x1, y1, x2, y2, 15); };
}

// The shaded head of a night-scene face: 16 rings of 8 circles, radii 0 to 15,
// centred on the eight neighbours of the centre.
struct ShadedDisc {
    struct Circle {
        float x, y, radius, colour;
    };
    std::vector<Circle> circles;

    ShadedDisc(float x, float y) {
        constexpr int neighbours[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1},
                                          {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
        float shade = 0;
        for (int r = 1; r <= 16; ++r) {
            shade += 0.9f;
            for (const auto& n : neighbours) {
                circles.push_back({x + n[0], y + n[1], static_cast<float>(r - 1), 15 - shade});
            }
        }
    }
    void operator()(Display& d) const {
        for (const Circle& c : circles) d.drawEllipse(c.x, c.y, c.radius, c.colour, 1.0f);
    }
    std::vector<Draw> pieces() const {
        std::vector<Draw> draws;
        for (const Circle& c : circles) draws.push_back(circle(c.x, c.y, c.radius, c.colour));
        return draws;
    }
};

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
    const auto capture = [store, width, height](Display& d) {
        d.captureBlock(100, 100, static_cast<float>(100 + width - 1),
                       static_cast<float>(100 + height - 1), *store);
    };
    addRuns(name, nothing, capture, rectangle(100, 100, width, height), Floor::Memcpy);
}

void addPaste(const std::string& name, int width, int height, std::int32_t capacity_bytes,
              PasteMode mode) {
    const auto store = std::make_shared<BlockStore>(capturedStore(width, height, capacity_bytes));
    const auto paste = [store, mode](Display& d) { d.pasteBlock(100, 100, *store, mode); };
    addRuns(name, nothing, paste, rectangle(100, 100, width, height), Floor::Memcpy);
}

void addBox(const std::string& name, int x, int y, int width, int height) {
    const auto box = [=](Display& d) {
        d.fillBox(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width - 1),
                  static_cast<float>(y + height - 1), 15);
    };
    addRuns(name, nothing, box, rectangle(x, y, width, height), Floor::Memset);
}

void addText(const std::string& name, int length) {
    const std::string text(length, 'W');
    const auto print = [text](Display& d) {
        d.setTextPosition(28, 8);
        d.printText(text, true);
    };
    addRuns(name, nothing, print, rectangle(56, 432, 8 * length, 16), Floor::Memset);
}

// Points scattered over the screen, as the light burst and the night sky plot
// them: coordinates as singles, from a fixed pseudo-random sequence.
struct ScatteredPoints {
    std::vector<std::pair<float, float>> points;

    explicit ScatteredPoints(int count) {
        std::uint32_t state = 12345;
        auto next = [&state](int limit) {
            state = state * 1664525U + 1013904223U;
            return static_cast<float>((state >> 8) % static_cast<std::uint32_t>(limit));
        };
        for (int i = 0; i < count; ++i) {
            const float x = next(Display::width);
            points.emplace_back(x, next(Display::height));
        }
    }
    void operator()(Display& d) const {
        for (const auto& [x, y] : points) d.plotPoint(x, y, 15);
    }
    std::vector<Draw> pieces() const {
        std::vector<Draw> draws;
        for (const auto& [x, y] : points) {
            draws.push_back([x = x, y = y](Display& d) { d.plotPoint(x, y, 15); });
        }
        return draws;
    }
};

int registerAll() {
    const ScatteredPoints points(1000);
    addScattered("Point/1000_random", points, points.pieces());
    // The show's most drawn: the stars' dots and the faces' eyes.
    addScattered("Ellipse/circle_r1", circle(320, 240, 1, 15));
    addScattered("Ellipse/r5_aspect0.67", circle(320, 240, 5, 15, 0.6666667f));
    addScattered("Ellipse/circle_r5", circle(320, 240, 5, 15));
    addScattered("Ellipse/circle_r15", circle(320, 240, 15, 15));
    addScattered("Ellipse/circle_r200", circle(320, 240, 200, 15));
    addScattered("Ellipse/r200_aspect0.2", circle(320, 240, 200, 15, 0.2f));
    const ShadedDisc shaded_disc(320, 240);
    addScattered("Ellipse/shaded_disc_16x8", shaded_disc, shaded_disc.pieces());
    addScattered("Line/horizontal_20", line(100, 100, 119, 100));
    addScattered("Line/horizontal_340", line(100, 100, 439, 100));
    addScattered("Line/diagonal_20", line(100, 100, 119, 119));
    addScattered("Line/diagonal_340", line(100, 50, 439, 389));

    addBox("Box/9x9", 100, 100, 9, 9);
    addBox("Box/51x2", 100, 100, 51, 2);
    addBox("Box/full_screen", 0, 0, Display::width, Display::height);

    // 40 discs a row, 30 rows; five hulls one above the other.
    std::vector<Draw> discs;
    std::vector<Seed> disc_seeds;
    for (int y = 8; y < Display::height; y += 16) {
        for (int x = 8; x < Display::width; x += 16) {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            discs.push_back(circle(fx, fy, 5, 15));
            disc_seeds.push_back({.x = fx, .y = fy, .colour = 15});
        }
    }
    addFills("FloodFill/disc_r5", discs, disc_seeds);
    std::vector<Draw> hulls;
    std::vector<Seed> hull_seeds;
    for (int y = 48; y < Display::height - 40; y += 96) {
        const auto fy = static_cast<float>(y);
        hulls.push_back(circle(320, fy, 200, 8, 0.2f));
        hull_seeds.push_back({.x = 320, .y = fy, .colour = 8});
    }
    addFills("FloodFill/hull_400x80", hulls, hull_seeds);
    addFills("FloodFill/empty_screen", {nothing}, {{.x = 320, .y = 240, .colour = 15}});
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
