// The window host's parts: where the picture stands, how it is painted, how the
// pacer follows the wall clock, how the sound queue keeps its latency, and the
// screenshot names; then the real window under Xvfb.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/picture_fit.h"
#include "hosts/sdl/pacing.h"
#include "platform/display.h"
#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/recording_readers.h"
#include "support/xvfb_window.h"

namespace {

using dv::PictureRect;

TEST(WindowLayout, SharpFillsTheLargest4To3IntegerTakesTheLargestWholeScaleBothCentredAndShrinking) {
    using enum dv::Fit;
    struct Case {
        int width, height;
        dv::Fit fit;
        PictureRect expected;
    };
    const std::vector<Case> cases = {
        {640, 480, Integer, {0, 0, 640, 480}},
        {1280, 960, Integer, {0, 0, 1280, 960}},
        {1279, 960, Integer, {319, 240, 640, 480}},    // one pixel short of scale 2
        {1920, 1080, Integer, {320, 60, 1280, 960}},   // scale 2 with bars all round
        {3840, 2160, Integer, {640, 120, 2560, 1920}}, // scale 4
        {1000, 480, Integer, {180, 0, 640, 480}},
        {320, 240, Integer, {0, 0, 320, 240}},         // smaller than the picture: shrunk
        {800, 300, Integer, {200, 0, 400, 300}},
        {300, 900, Integer, {0, 337, 300, 225}},
        {0, 0, Integer, {0, 0, 0, 0}},                 // minimised
        {1920, 1080, Sharp, {240, 0, 1440, 1080}},
        {1280, 960, Sharp, {0, 0, 1280, 960}},
        {1279, 960, Sharp, {0, 0, 1279, 959}},
        {3840, 2160, Sharp, {480, 0, 2880, 2160}},
        {1366, 768, Sharp, {171, 0, 1024, 768}},
        {1000, 1000, Sharp, {0, 125, 1000, 750}},
        {320, 240, Sharp, {0, 0, 320, 240}},
        {0, 0, Sharp, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dv::fitPicture(c.width, c.height, c.fit), c.expected)
            << c.width << " x " << c.height << (c.fit == Sharp ? " sharp" : " integer");
    }
    EXPECT_EQ(dv::fittingScale(1280, 1024), 2);
    EXPECT_EQ(dv::fittingScale(2560, 1440), 3);
    EXPECT_EQ(dv::fittingScale(600, 400), 1);
}

// Along an axis, at most one pixel blends across each edge between two source
// pixels; from twice the size on, every source pixel has pixels of its own
// exact colour; a whole multiple blends nothing.
TEST(WindowLayout, SharpTapsMakeBlocksWithAtMostOneBlendedPixelAtEachEdge) {
    for (const auto& [size, source] : {std::pair{1440, 640}, {1080, 480}, {959, 480}, {2160, 480},
                                       {1024, 640}, {1280, 640}, {1920, 640}, {700, 640}}) {
        const std::vector<dv::SharpTap> taps = dv::sharpTaps(size, source);
        ASSERT_EQ(static_cast<int>(taps.size()), size);
        std::vector<int> exact(static_cast<std::size_t>(source), 0);
        for (int i = 0; i < size; ++i) {
            const dv::SharpTap& tap = taps[static_cast<std::size_t>(i)];
            if (i > 0) {
                EXPECT_GE(tap.first, taps[static_cast<std::size_t>(i - 1)].first) << size << " at " << i;
            }
            EXPECT_TRUE(tap.weight >= 0 && tap.weight < 256);
            if (tap.weight == 0) ++exact[static_cast<std::size_t>(tap.first)];
            if (tap.weight != 0 && i > 0) {
                const dv::SharpTap& before = taps[static_cast<std::size_t>(i - 1)];
                EXPECT_TRUE(before.weight == 0 || before.first != tap.first) << size << " at " << i;
            }
            if (size % source == 0) {
                EXPECT_EQ(tap, (dv::SharpTap{i * source / size, 0}));
            }
        }
        if (size < 2 * source) continue;
        for (int x = 0; x < source; ++x) EXPECT_GT(exact[static_cast<std::size_t>(x)], 0) << size << ": pixel " << x;
    }
}

struct Surface {
    explicit Surface(int width, int height)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888)) {}
    ~Surface() { SDL_FreeSurface(surface); }
    std::uint32_t at(int x, int y) const {
        return static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    }
    SDL_Surface* surface;
};

// A frame of diagonal stripes through all 16 attributes and a palette in which
// every attribute has its own colour.
struct TestFrame {
    TestFrame() {
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) attributes[y * 640 + x] = static_cast<std::uint8_t>((x + 3 * y) % 16);
        }
        for (std::uint32_t i = 0; i < 16; ++i) palette[i] = 65536 * (63 - i) + 256 * (4 * i) + i;
    }
    dv::Frame frame() const { return {attributes.data(), palette.data(), 0, 0}; }
    std::uint32_t colour(int attribute) const {
        const std::uint32_t value = palette[attribute];
        return (std::uint32_t{dv::eightBitChannel(value & 63)} << 16) |
               (std::uint32_t{dv::eightBitChannel((value >> 8) & 63)} << 8) |
               dv::eightBitChannel((value >> 16) & 63);
    }
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(640 * 480);
    std::array<std::uint32_t, 16> palette{};
};

TEST(FramePainter, EachPixelShowsItsNearestAttributeInThePaletteWithBlackBars) {
    const TestFrame test;
    for (const auto& [width, height] : {std::pair{1400, 960}, {640, 480}, {1000, 700}, {320, 240}}) {
        Surface target(width, height);
        SDL_FillRect(target.surface, nullptr, 0x123456);
        dv::FramePainter painter(dv::Fit::Integer);
        const std::vector<SDL_Rect>& changed = painter.paint(test.frame(), *target.surface);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].w, width);
        EXPECT_EQ(changed[0].h, height);

        const PictureRect picture = dv::fitPicture(width, height, dv::Fit::Integer);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= picture.x && x < picture.x + picture.width &&
                                    y >= picture.y && y < picture.y + picture.height;
                const std::uint32_t expected =
                    inside ? test.colour(test.attributes[((y - picture.y) * 480 / picture.height) * 640 +
                                                         (x - picture.x) * 640 / picture.width])
                           : 0;
                if (target.at(x, y) != expected && ++wrong < 5) {
                    ADD_FAILURE() << width << " x " << height << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
    }
    EXPECT_EQ(dv::eightBitChannel(0), 0);
    EXPECT_EQ(dv::eightBitChannel(32), 130);
    EXPECT_EQ(dv::eightBitChannel(63), 255);
}

// Each channel of `pixel` lies within those of `colours`.
bool between(std::uint32_t pixel, const std::vector<std::uint32_t>& colours) {
    for (int shift = 0; shift < 24; shift += 8) {
        const auto channel = [&](std::uint32_t c) { return (c >> shift) & 255; };
        std::uint32_t low = 255, high = 0;
        for (const std::uint32_t c : colours) {
            low = std::min(low, channel(c));
            high = std::max(high, channel(c));
        }
        if (channel(pixel) < low || channel(pixel) > high) return false;
    }
    return true;
}

// The sharp fit on a frame where every pixel differs from its neighbours: a
// screen pixel wholly inside one pixel of the show has its exact colour, one
// across a block's edge lies between the pixels it covers; bars are black.
TEST(FramePainter, SharpFitShowsEachPixelAsAnExactBlockBlendedOnlyWhereItsEdgeCrossesAScreenPixel) {
    const TestFrame test;
    for (const auto& [width, height] : {std::pair{1920, 1080}, {1000, 700}, {1366, 768}, {1400, 960}}) {
        Surface target(width, height);
        SDL_FillRect(target.surface, nullptr, 0x123456);
        dv::FramePainter painter(dv::Fit::Sharp);
        painter.paint(test.frame(), *target.surface);
        const PictureRect picture = dv::fitPicture(width, height, dv::Fit::Sharp);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t shown = target.at(x, y) & 0xFFFFFF;
                const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                                    y < picture.y + picture.height;
                bool right = shown == 0;
                if (inside) {
                    // The span of source pixels the screen pixel covers, per axis.
                    const int px = x - picture.x, py = y - picture.y;
                    const int left = px * 640 / picture.width, right_end = ((px + 1) * 640 - 1) / picture.width;
                    const int top = py * 480 / picture.height, bottom = ((py + 1) * 480 - 1) / picture.height;
                    std::vector<std::uint32_t> covered;
                    for (int sy = top; sy <= bottom; ++sy) {
                        for (int sx = left; sx <= right_end; ++sx) covered.push_back(test.colour(test.attributes[sy * 640 + sx]));
                    }
                    right = covered.size() == 1 ? shown == covered[0] : between(shown, covered);
                }
                if (!right && ++wrong < 5) ADD_FAILURE() << width << " x " << height << " at " << x << ", " << y;
            }
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
    }
}

// Repainting the changed rows gives what painting the whole frame gives, the
// blended rows next to a change among them.
TEST(FramePainter, SharpFitRepaintsChangedRowsAsAFullPaintWould) {
    TestFrame test;
    Surface target(1920, 1080);
    dv::FramePainter painter(dv::Fit::Sharp);
    painter.paint(test.frame(), *target.surface);
    for (const int row : {0, 1, 2, 100, 101, 479}) test.attributes[row * 640 + 7 * row % 640] ^= 5;
    const std::vector<SDL_Rect> changed = painter.paint(test.frame(), *target.surface);
    EXPECT_GE(changed.size(), 3u);
    int rows = 0;
    for (const SDL_Rect& rect : changed) rows += rect.h;
    EXPECT_LT(rows, 40);
    Surface fresh(1920, 1080);
    dv::FramePainter(dv::Fit::Sharp).paint(test.frame(), *fresh.surface);
    EXPECT_EQ(std::memcmp(target.surface->pixels, fresh.surface->pixels, 1080 * static_cast<std::size_t>(target.surface->pitch)), 0);
}

TEST(FramePainter, RepaintsOnlyChangedRowsUntilThePaletteOrTheSizeChanges) {
    TestFrame test;
    Surface target(1400, 960);  // scale 2, 60-pixel bars left and right
    dv::FramePainter painter;
    painter.paint(test.frame(), *target.surface);
    EXPECT_TRUE(painter.paint(test.frame(), *target.surface).empty());

    test.attributes[100 * 640 + 5] ^= 1;
    test.attributes[200 * 640 + 639] ^= 1;
    test.attributes[201 * 640] ^= 1;
    std::vector<SDL_Rect> changed = painter.paint(test.frame(), *target.surface);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ((std::array{changed[0].x, changed[0].y, changed[0].w, changed[0].h}),
              (std::array{60, 200, 1280, 2}));
    EXPECT_EQ((std::array{changed[1].x, changed[1].y, changed[1].w, changed[1].h}),
              (std::array{60, 400, 1280, 4}));
    EXPECT_EQ(target.at(60 + 10, 200), test.colour(test.attributes[100 * 640 + 5]));
    EXPECT_EQ(target.at(60 + 11, 201), test.colour(test.attributes[100 * 640 + 5]));
    EXPECT_EQ(target.at(60 + 1279, 401), test.colour(test.attributes[200 * 640 + 639]));

    test.palette[3] = 0;
    changed = painter.paint(test.frame(), *target.surface);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].h, 960);

    painter.invalidate();
    EXPECT_EQ(painter.paint(test.frame(), *target.surface).size(), 1u);

    Surface larger(1920, 1080);
    changed = painter.paint(test.frame(), *larger.surface);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].w, 1920);
}

TEST(Pacer, FramesFollowTheWallClockAndReBaseAfterAJumpOfMoreThanAQuarterSecond) {
    using namespace std::chrono_literals;
    const dv::Pacer::Clock::time_point start{};
    dv::Pacer pacer(start);
    constexpr std::int64_t frame_ns = 16'666'667;
    // On time: the frame is due at its virtual time.
    EXPECT_EQ(pacer.due(frame_ns, start + 1ms), start + 16'666'667ns);
    // Late by 0.25 s: still due on the old schedule, so it goes out at once and the
    // show catches up.
    EXPECT_EQ(pacer.due(2 * frame_ns, start + 2 * 16'666'667ns + 250ms), start + 33'333'334ns);
    // Late by more: due now, and the schedule starts again from here.
    const auto jumped = start + 3 * 16'666'667ns + 251ms;
    EXPECT_EQ(pacer.due(3 * frame_ns, jumped), jumped);
    EXPECT_EQ(pacer.due(4 * frame_ns, jumped + 1ms), jumped + 16'666'667ns);
}

TEST(AudioQueue, KeepsAFixedLatencyPrimingWhenDryAndSkippingWhenOverfull) {
    struct Case {
        std::int64_t queued, fresh, silence, skipped;
    };
    const std::vector<Case> cases = {
        {0, 800, 640, 0},       // start, or after a re-base: primed to 30 ms
        {640, 800, 0, 0},       // steady: one frame played, one frame added
        {100, 800, 0, 0},       // low but not dry: no gap in the sound
        {0, 1440, 0, 0},
        {1300, 900, 0, 760},    // the device runs slow: back to 30 ms
        {2500, 800, 0, 800},    // all the new samples, and more next time
    };
    for (const Case& c : cases) {
        const dv::QueuePlan plan = dv::planQueue(c.queued, c.fresh);
        EXPECT_EQ(plan.silence_samples, c.silence) << c.queued << " + " << c.fresh;
        EXPECT_EQ(plan.skipped_samples, c.skipped) << c.queued << " + " << c.fresh;
    }
    // The latency bound: what the queue holds plus the device's buffer.
    EXPECT_LE((dv::max_queue_samples + dv::device_buffer_samples) * 1000 / 48000, 50);
}

// ---------------------------------------------------------------------------
// The real window under Xvfb: the player at --scale 2 shows the night scene in
// the night palette, Ctrl+F5 saves the screen, a key brings the saucer scene;
// Ctrl+F9, SIGTERM and SIGINT end it at once with status 0 (support/xvfb_window.h
// starts the suite's own Xvfb).

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using dv::test::Capture;
using dv::test::Child;
using dv::test::output;
using dv::test::slurp;

std::uint32_t rgbOf(std::uint32_t palette_value) {
    return (std::uint32_t{dv::eightBitChannel(palette_value & 63)} << 16) |
           (std::uint32_t{dv::eightBitChannel((palette_value >> 8) & 63)} << 8) |
           dv::eightBitChannel((palette_value >> 16) & 63);
}

std::uint32_t packed(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return 65536 * blue + 256 * green + red;
}

// The colours of the night scene: black, the ramp of bluish greys, light blue.
std::array<std::uint32_t, 16> nightColours() {
    std::array<std::uint32_t, 16> colours{rgbOf(dv::Display::defaultPalette()[0])};
    for (std::uint32_t i = 1; i <= 14; ++i) colours[i] = rgbOf(packed(i + 10, i + 10, i + 14));
    colours[15] = rgbOf(packed(40, 50, 63));
    return colours;
}

// The colours of the saucer scene: the default palette with attribute 6 warm grey.
std::array<std::uint32_t, 16> saucerColours() {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < 16; ++i) colours[i] = rgbOf(dv::Display::defaultPalette()[i]);
    colours[6] = rgbOf(packed(12, 11, 10));
    return colours;
}

class WindowEndToEnd : public dv::test::WindowUnderXvfb {};

// Whether a scene's folder holds the scene itself rather than a placeholder.
bool built(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(fs::path(DV_SOURCE_DIR) / folder)) {
        if (slurp(entry.path()).rfind("// Placeholder", 0) == 0) return false;
    }
    return true;
}

TEST_F(WindowEndToEnd, ShowsTheNightSceneAtScaleTwoSavesItOnCtrlF5MovesOnAtAKeyAndQuitsOnCtrlF9) {
    auto player = startPlayer({"--scale", "2", "--mute", "--seed", "7"});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << slurp(folder_ / "stderr.txt");

    // The night scene: the warning text in light blue on text row 28 (y 432-447,
    // 864-895 on screen) once the faces are drawn, every pixel a 2 x 2 square in a
    // colour of the night palette.
    const auto night = nightColours();
    const Capture night_shot = captureWhen(*player, window, 15s, [&](const Capture& shot) {
        return shot.count(night[15], 864, 896) > 200;
    });
    ASSERT_EQ(night_shot.width, 1280);
    ASSERT_EQ(night_shot.height, 960);
    EXPECT_GT(night_shot.count(night[15], 864, 896), 200);
    EXPECT_EQ(night_shot.outside(night), 0);
    EXPECT_TRUE(night_shot.inSquaresOf(2));
    int ramp = 0;
    for (int i = 1; i <= 14; ++i) ramp += night_shot.count(night[i], 0, 960);
    EXPECT_GT(ramp, 10'000) << "the faces' bluish greys";

    // Ctrl+F5 saves the screen at 1:1 as an indexed PNG under the first free name.
    x("xdotool key --window " + window + " ctrl+F5");
    const fs::path saved = folder_ / "dangavilkiai-0001.png";
    for (int i = 0; i < 100 && !fs::exists(saved); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    const std::string png = slurp(saved);
    ASSERT_GE(png.size(), 26u) << slurp(folder_ / "stderr.txt");
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto big_endian = [&](std::size_t at) {
        return (static_cast<std::uint8_t>(png[at]) << 24) | (static_cast<std::uint8_t>(png[at + 1]) << 16) |
               (static_cast<std::uint8_t>(png[at + 2]) << 8) | static_cast<std::uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(big_endian(16), 640);
    EXPECT_EQ(big_endian(20), 480);
    EXPECT_EQ(png[25], 3) << "an indexed PNG";
    EXPECT_NE(slurp(folder_ / "stderr.txt").find(" " + saved.string() + "\n"), std::string::npos);

    // A key ends the night scene. The saucer scene runs in the default palette
    // with its ground band of dark grey and warm grey (y 410-469, 820-939 on
    // screen); until it is built, the show runs straight on to its end.
    x("xdotool key --window " + window + " space");
    if (!built("src/saucer")) {
        const std::optional<int> status = player->waitFor(5s);
        ASSERT_TRUE(status) << "the show goes on without its saucer scene";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        return;
    }
    const auto saucer = saucerColours();
    const Capture saucer_shot = captureWhen(*player, window, 10s, [&](const Capture& shot) {
        return shot.outside(saucer) == 0 && shot.count(saucer[8], 820, 940) > 1000 &&
               shot.count(saucer[6], 820, 940) > 1000;
    });
    EXPECT_EQ(saucer_shot.outside(saucer), 0);
    EXPECT_GT(saucer_shot.count(saucer[8], 820, 940), 1000);
    EXPECT_GT(saucer_shot.count(saucer[6], 820, 940), 1000);
    EXPECT_TRUE(saucer_shot.inSquaresOf(2));

    pressCtrlF9(window);
    const std::optional<int> status = player->waitFor(3s);
    ASSERT_TRUE(status) << "still running after Ctrl+F9";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

TEST_F(WindowEndToEnd, CtrlF9SigtermAndSigintEndTheRunAtOnceWithStatusZero) {
    for (const char* way : {"ctrl+F9", "SIGTERM", "SIGINT"}) {
        auto player = startPlayer({"--mute"});
        const std::string window = windowOf(*player);
        ASSERT_FALSE(window.empty()) << slurp(folder_ / "stderr.txt");
        const std::string_view how = way;
        if (how == "SIGTERM") {
            ::kill(player->pid(), SIGTERM);
        } else if (how == "SIGINT") {
            ::kill(player->pid(), SIGINT);
        } else {
            pressCtrlF9(window);
        }
        const std::optional<int> status = player->waitFor(3s);
        ASSERT_TRUE(status) << "still running after " << way;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << way << ": wait status " << *status;
    }
}

TEST_F(WindowEndToEnd, CtrlF7RecordsAVideoInTheOutputFolderWhileTheTitleShowsRecAndRecordAlsoWorks) {
    fs::create_directories(folder_ / "videos");
    auto player = startPlayer({"--mute", "--record", (folder_ / "run.gif").string(), "--output-dir", "videos"});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << slurp(folder_ / "stderr.txt");
    const auto titleWhen = [&](bool recording) {
        std::string title;
        for (int i = 0; i < 100; ++i) {
            title = x("xdotool getwindowname " + window);
            if ((title.find("[rec]") != std::string::npos) == recording) break;
            std::this_thread::sleep_for(30ms);
        }
        return title;
    };
    x("xdotool key --window " + window + " ctrl+F7");
    EXPECT_EQ(titleWhen(true), "dangavilkiai [rec]\n");
    std::this_thread::sleep_for(1s);
    x("xdotool key --window " + window + " ctrl+F7");
    EXPECT_EQ(titleWhen(false), "dangavilkiai\n");
    pressCtrlF9(window);
    const std::optional<int> status = player->waitFor(5s);
    ASSERT_TRUE(status) << "still running after Ctrl+F9";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;

    const fs::path video = folder_ / "videos/dangavilkiai-0001.mp4";
    const std::string err = slurp(folder_ / "stderr.txt");
    EXPECT_NE(err.find("recording to " + video.string()), std::string::npos) << err;
    EXPECT_NE(err.find("recorded " + video.string()), std::string::npos) << err;
    // About a second of 60 fps video with its sound.
    const std::string streams =
        output("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 " +
               video.string());
    EXPECT_NE(streams.find("aac"), std::string::npos) << streams;
    const int frames = std::atoi(streams.substr(streams.find("h264,") + 5).c_str());
    EXPECT_GT(frames, 30) << streams;
    EXPECT_LT(frames, 150) << streams;
    EXPECT_EQ(slurp(folder_ / "run.gif").substr(0, 6), "GIF89a");
}

TEST(WindowWithoutDisplay, SaysInOneLineThatThereIsNoDisplayAndWhatToDo) {
    const fs::path log =
        fs::path(testing::TempDir()) / ("dangavilkiai_no_display_" + std::to_string(::getpid()));
    Child player({.argv = {DV_PLAYER, "--mute"}, .stderr_path = log});
    const std::optional<int> status = player.waitFor(10s);
    ASSERT_TRUE(status) << "the player waited without a display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
    EXPECT_EQ(slurp(log), "dangavilkiai: no display (DISPLAY and WAYLAND_DISPLAY are not set); to "
                          "record the show instead, use --headless --record FILE\n");
    fs::remove(log);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sessions and time control in the real window: the saved session replays
// headless to the recording the window made, and a seek back cuts the recording
// over to the run played again.

using dv::test::decode;

// How many frames at the ends of `a` and `b` are the same, pictures and sound.
std::size_t commonTail(const dv::test::DecodedVideo& a, const dv::test::DecodedVideo& b) {
    std::size_t same = 0;
    while (same < a.frames.size() && same < b.frames.size() &&
           a.frames[a.frames.size() - 1 - same] == b.frames[b.frames.size() - 1 - same]) {
        ++same;
    }
    return same;
}

class WindowSession : public dv::test::WindowUnderXvfb {
protected:
    void sendKeys(const std::string& window, const std::string& keys) const {
        x("xdotool key --window " + window + " " + keys);
    }
    std::string titleOf(const std::string& window) const { return x("xdotool getwindowname " + window); }
    // Whether the title comes to hold `text` (or, with `holds` false, to lack
    // it) within a few seconds.
    bool titleSays(const std::string& window, const std::string& text, bool holds = true) const {
        for (int i = 0; i < 250; ++i) {
            if ((titleOf(window).find(text) != std::string::npos) == holds) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void endWith(dv::test::Child& player, const std::string& window) const {
        pressCtrlF9(window);
        const std::optional<int> status = player.waitFor(5s);
        ASSERT_TRUE(status) << "still running after Ctrl+F9";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << playerStderr();
    }
    dv::test::DecodedVideo replayHeadless() const {
        const std::string command = std::string(DV_PLAYER) + " --headless --quiet --session " +
                                    (folder_ / "run.session").string() + " --record " +
                                    (folder_ / "replay.mkv").string() + " 2>&1";
        const std::string said = output(command);
        EXPECT_TRUE(fs::exists(folder_ / "replay.mkv")) << said;
        return decode(folder_ / "replay.mkv");
    }
};

TEST_F(WindowSession, ASavedSessionReplaysHeadlessToTheWindowsFramesAndSoundAcrossAPauseWhoseFrameCtrlF5Saves) {
    auto player = startPlayer({"--mute", "--scale", "2", "--record", (folder_ / "live.mkv").string(), "--save-session",
                               (folder_ / "run.session").string()});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    std::this_thread::sleep_for(1500ms);
    sendKeys(window, "a");
    std::this_thread::sleep_for(500ms);
    // Paused, the title says so once the held frame is on screen, and the
    // picture holds.
    sendKeys(window, "ctrl+F6");
    EXPECT_TRUE(titleSays(window, "[paused]"));
    const Capture held = capture(window);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(capture(window).pixels, held.pixels);
    // Ctrl+F5 saves exactly the frame held on screen, without the seek bar that
    // pausing brought up over its bottom 28 window rows.
    sendKeys(window, "ctrl+F5");
    const fs::path saved = folder_ / "dangavilkiai-0001.png";
    for (int i = 0; i < 100 && !fs::exists(saved); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    const std::optional<dv::test::IndexedImage> shot = dv::test::readIndexedPng(saved.string());
    ASSERT_TRUE(shot) << playerStderr();
    ASSERT_EQ(held.width, 2 * shot->width) << "the window at scale 2";
    int differing = 0;
    int first_row = -1;
    int last_row = -1;
    for (int y = 0; y < shot->height - 14; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            const auto& rgb = shot->palette[shot->indices[static_cast<std::size_t>(y * shot->width + x)]];
            if (held.at(2 * x, 2 * y) != ((std::uint32_t{rgb[0]} << 16) | (rgb[1] << 8) | rgb[2])) {
                ++differing;
                if (first_row < 0) first_row = y;
                last_row = y;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "rows " << first_row << " to " << last_row;
    EXPECT_NE(playerStderr().find("saved the screen to " + saved.string()), std::string::npos) << playerStderr();
    sendKeys(window, "ctrl+F6");
    std::this_thread::sleep_for(500ms);
    sendKeys(window, "space");
    std::this_thread::sleep_for(1s);
    endWith(*player, window);

    const std::string session = slurp(folder_ / "run.session");
    EXPECT_NE(session.find("\nkey "), std::string::npos) << session;
    EXPECT_NE(session.find("\nseed "), std::string::npos) << session;
    const auto live = decode(folder_ / "live.mkv");
    const auto replay = replayHeadless();
    ASSERT_GT(live.frames.size(), 120u);
    EXPECT_EQ(replay.frames.size(), live.frames.size());
    EXPECT_EQ(commonTail(live, replay), live.frames.size()) << "every frame the same";
    EXPECT_EQ(replay.samples, live.samples);
}

TEST_F(WindowSession, ASeekBackCutsTheRecordingToTheRunPlayedAgainAndAStepBackAndOnReturnsTheFrame) {
    auto player = startPlayer({"--mute", "--record", (folder_ / "live.mkv").string(), "--save-session",
                               (folder_ / "run.session").string()});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    std::this_thread::sleep_for(6500ms);
    sendKeys(window, "ctrl+shift+Left");
    std::this_thread::sleep_for(1500ms);
    sendKeys(window, "ctrl+F6");
    ASSERT_TRUE(titleSays(window, "[paused]"));
    const Capture before = capture(window);
    sendKeys(window, "ctrl+shift+Left");
    sendKeys(window, "ctrl+shift+Right");
    // The two steps are taken in order, so the picture comes back to the frame
    // paused on; it may pass through the frame before on the way.
    bool same = false;
    for (int i = 0; i < 150 && !same; ++i) {
        std::this_thread::sleep_for(20ms);
        same = capture(window).pixels == before.pixels;
    }
    EXPECT_TRUE(same) << "a frame back and on is the same frame";
    sendKeys(window, "ctrl+F6");
    ASSERT_TRUE(titleSays(window, "[paused]", false));
    std::this_thread::sleep_for(1s);
    endWith(*player, window);

    // The recording holds the run up to the seek, then the run from 5 s before it
    // (the frame stepped back to and on again among it): the replay of the saved
    // session ends as it does.
    const auto live = decode(folder_ / "live.mkv");
    const auto replay = replayHeadless();
    ASSERT_GT(replay.frames.size(), 60u);
    const std::size_t cut = live.frames.size() - replay.frames.size();
    EXPECT_GE(cut, 300u);
    EXPECT_LE(cut, 303u);
    EXPECT_GE(commonTail(live, replay), 60u);
}
