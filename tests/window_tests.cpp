// The window host's parts: where the picture stands, how it is painted, how the
// pacer follows the wall clock, how the sound queue keeps its latency, and the
// screenshot names. The real window under Xvfb is tested in window_e2e_tests.cpp.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/pacing.h"
#include "hosts/sdl/screenshot.h"

namespace {

using dv::PictureRect;

TEST(WindowLayout, PictureTakesTheLargestWholeScaleCentredOrShrinksAt4To3) {
    struct Case {
        int width, height;
        PictureRect expected;
    };
    const std::vector<Case> cases = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1279, 960, {319, 240, 640, 480}},    // one pixel short of scale 2
        {1920, 1080, {320, 60, 1280, 960}},   // scale 2 with bars all round
        {3840, 2160, {640, 120, 2560, 1920}}, // scale 4
        {1000, 480, {180, 0, 640, 480}},
        {320, 240, {0, 0, 320, 240}},         // smaller than the picture: shrunk
        {800, 300, {200, 0, 400, 300}},
        {300, 900, {0, 337, 300, 225}},
        {0, 0, {0, 0, 0, 0}},                 // minimised
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dv::fitPicture(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
    EXPECT_EQ(dv::fittingScale(1280, 1024), 2);
    EXPECT_EQ(dv::fittingScale(2560, 1440), 3);
    EXPECT_EQ(dv::fittingScale(600, 400), 1);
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
        return (std::uint32_t{dv::spreadChannel(value & 63)} << 16) |
               (std::uint32_t{dv::spreadChannel((value >> 8) & 63)} << 8) |
               dv::spreadChannel((value >> 16) & 63);
    }
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(640 * 480);
    std::array<std::uint32_t, 16> palette{};
};

TEST(FramePainter, EachPixelShowsItsNearestAttributeInThePaletteWithBlackBars) {
    const TestFrame test;
    for (const auto& [width, height] : {std::pair{1400, 960}, {640, 480}, {1000, 700}, {320, 240}}) {
        Surface target(width, height);
        SDL_FillRect(target.surface, nullptr, 0x123456);
        dv::FramePainter painter;
        const std::vector<SDL_Rect>& changed = painter.paint(test.frame(), *target.surface);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].w, width);
        EXPECT_EQ(changed[0].h, height);

        const PictureRect picture = dv::fitPicture(width, height);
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
    EXPECT_EQ(dv::spreadChannel(0), 0);
    EXPECT_EQ(dv::spreadChannel(32), 130);
    EXPECT_EQ(dv::spreadChannel(63), 255);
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

TEST(Screenshot, TakesTheFirstFreeNumberedName) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "dangavilkiai_screenshot_names";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(dv::nextScreenshotPath(folder), folder / "dangavilkiai-001.png");
    for (const char* taken : {"dangavilkiai-001.png", "dangavilkiai-002.png", "dangavilkiai-004.png"}) {
        std::ofstream(folder / taken) << "taken";
    }
    EXPECT_EQ(dv::nextScreenshotPath(folder), folder / "dangavilkiai-003.png");
    EXPECT_EQ(dv::nextScreenshotPath({}), "dangavilkiai-001.png");
    std::filesystem::remove_all(folder);
}

}  // namespace
