// The picture on a modern screen: the monitor look's drawing on the CPU, and
// under Xvfb at 1920 x 1080 full screen the sharp fit, the look through the
// window's shader, its fallback without OpenGL, and the exact outputs, which
// neither changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/formats/crt_picture.h"
#include "hosts/sdl/overlay.h"
#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/recording_readers.h"
#include "support/xvfb_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dv::test::Capture;
using dv::test::slurp;

// 640 x 480 RGB.
using Picture = std::vector<std::uint8_t>;

// Single stars of every colour of the palette on black, and broad patches of
// each colour below them: the finest and the plainest detail.
Picture starsAndPatches() {
    Picture rgb(3 * 640 * 480, 0);
    const auto colour = [](int i) {
        const std::uint32_t value = dv::Display::defaultPalette()[static_cast<std::size_t>(i)];
        return std::array{dv::eightBitChannel(value & 63), dv::eightBitChannel((value >> 8) & 63),
                          dv::eightBitChannel((value >> 16) & 63)};
    };
    for (int k = 0; k < 600; ++k) {
        const int x = (k * 97) % 640, y = (k * 61) % 240;
        const auto c = colour(1 + k % 15);
        std::copy(c.begin(), c.end(), rgb.begin() + 3 * (y * 640 + x));
    }
    for (int y = 240; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const auto c = colour(x / 40);
            std::copy(c.begin(), c.end(), rgb.begin() + 3 * (y * 640 + x));
        }
    }
    return rgb;
}

Picture glowed(const Picture& rgb) {
    Picture out(rgb.size());
    dv::mixCrtGlow(rgb.data(), out.data(), 0, 480);
    return out;
}

double mean(const std::vector<std::uint8_t>& values) {
    double sum = 0;
    for (const std::uint8_t v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

TEST(CrtLook, TheRecordingsRowsAtScaleThreeAndFourAreTheDefinitionWithinTwoSteps) {
    const Picture glow = glowed(starsAndPatches());
    for (const int scale : {3, 4}) {
        const int width = 640 * scale, height = 480 * scale;
        std::vector<std::uint8_t> reference(static_cast<std::size_t>(3 * width * height));
        dv::drawCrtReference(glow.data(), width, height, reference.data());
        std::vector<std::uint8_t> rows(reference.size());
        const dv::CrtRows drawer(scale);
        for (int y = 0; y < 480; ++y) drawer.draw(glow.data(), y, rows.data() + static_cast<std::size_t>(3 * width * scale * y), 3 * width);
        int worst = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) worst = std::max(worst, std::abs(rows[i] - reference[i]));
        EXPECT_LE(worst, 2) << "scale " << scale;
    }
}

// On average the look is no darker than the plain picture: by more than 3 %
// on the colour patches, and the stars keep their light as glow.
TEST(CrtLook, KeepsThePlainPicturesAverageBrightness) {
    const Picture plain = starsAndPatches();
    const Picture glow = glowed(plain);
    for (const auto& [width, height] : {std::pair{1440, 1080}, {1920, 1440}, {2560, 1920}, {1024, 768}}) {
        std::vector<std::uint8_t> look(static_cast<std::size_t>(3 * width * height));
        dv::drawCrtReference(glow.data(), width, height, look.data());
        const double ratio = mean(look) / mean(plain);
        EXPECT_GT(ratio, 0.97) << width << " x " << height;
        EXPECT_LT(ratio, 1.06) << width << " x " << height;
    }
    // A single bright pixel: the look draws its beam lines, stripes and glow,
    // so its neighbours light up while it dims.
    Picture star(3 * 640 * 480, 0);
    std::fill_n(star.begin() + 3 * (100 * 640 + 100), 3, 255);
    std::vector<std::uint8_t> look(3 * 1920 * 1440);
    dv::drawCrtReference(glowed(star).data(), 1920, 1440, look.data());
    EXPECT_GT(mean(look) * 9 * 1920 * 1440 / (640 * 480), 0.9 * mean(star) * 9);
}

class PictureOnFullScreen : public dv::test::WindowUnderXvfb {
protected:
    static void SetUpTestSuite() { startXvfb("1920x1080x24"); }

    // The player in full screen with `more`, paused in the night scene once its
    // faces and stars are drawn, the seek bar gone again; then the capture of
    // the screen and the frame it shows, saved by Ctrl+F5.
    struct Shown {
        Capture capture;
        Picture frame;  // 640 x 480 RGB
    };
    Shown pausedInTheNight(std::vector<std::string> more, std::vector<std::pair<std::string, std::string>> environment = {}) {
        std::vector<std::string> args{"--fullscreen", "--mute", "--seed", "7", "--no-config"};
        args.insert(args.end(), more.begin(), more.end());
        auto player = startPlayer(args, std::move(environment));
        const std::string window = windowOf(*player);
        EXPECT_FALSE(window.empty()) << playerStderr();
        if (window.empty()) return {};
        std::this_thread::sleep_for(3s);
        x("xdotool key --window " + window + " ctrl+F6");
        std::this_thread::sleep_for(2500ms);
        Shown shown{capture(window), {}};
        x("xdotool key --window " + window + " ctrl+F5");
        const fs::path saved = folder_ / "dangavilkiai-0001.png";
        for (int i = 0; i < 100 && !fs::exists(saved); ++i) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(100ms);
        pressCtrlF9(window);
        player->waitFor(3s);
        const auto png = dv::test::readIndexedPng(saved.string());
        EXPECT_TRUE(png) << playerStderr();
        if (!png) return {};
        shown.frame.resize(3 * 640 * 480);
        for (std::size_t i = 0; i < png->indices.size(); ++i) {
            const auto& c = png->palette[png->indices[i]];
            std::copy(c.begin(), c.end(), shown.frame.begin() + 3 * i);
        }
        return shown;
    }
};

// Rows the player's overlay may cover while paused at 1920 x 1080: the message
// line at the top, and the seek bar with a preview above it at the bottom.
bool overlayMayCover(int y) {
    const dv::SeekBarLayout layout = dv::seekBarLayout(1920, 1080);
    return y < 24 || y >= layout.bar.y - 160;
}

std::uint32_t packedAt(const Picture& rgb, int x, int y) {
    const std::uint8_t* p = rgb.data() + 3 * (y * 640 + x);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// The picture spans 1440 x 1080 in the middle; a screen pixel wholly inside a
// pixel of the show has that pixel's exact colour, one across a block's edge
// lies between the colours it covers.
TEST_F(PictureOnFullScreen, TheSharpFitSpans1440By1080CentredInExactBlocksBlendedOnlyAtTheirEdges) {
    const Shown shown = pausedInTheNight({});
    ASSERT_EQ(shown.capture.width, 1920);
    ASSERT_EQ(shown.capture.height, 1080);
    ASSERT_FALSE(shown.frame.empty());
    int wrong = 0, lit_columns_left = 1920, lit_columns_right = 0;
    for (int y = 0; y < 1080; ++y) {
        if (overlayMayCover(y)) continue;
        for (int x = 0; x < 1920; ++x) {
            const std::uint32_t pixel = shown.capture.at(x, y);
            if (pixel != 0) {
                lit_columns_left = std::min(lit_columns_left, x);
                lit_columns_right = std::max(lit_columns_right, x);
            }
            bool right = pixel == 0;
            if (x >= 240 && x < 1680) {
                const int px = x - 240;
                const int left = px * 640 / 1440, last = ((px + 1) * 640 - 1) / 1440;
                const int top = y * 480 / 1080, bottom = ((y + 1) * 480 - 1) / 1080;
                std::vector<std::uint32_t> covered;
                for (int sy = top; sy <= bottom; ++sy) {
                    for (int sx = left; sx <= last; ++sx) covered.push_back(packedAt(shown.frame, sx, sy));
                }
                right = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    std::uint32_t low = 255, high = 0;
                    for (const std::uint32_t c : covered) {
                        low = std::min(low, (c >> shift) & 255);
                        high = std::max(high, (c >> shift) & 255);
                    }
                    const std::uint32_t channel = (pixel >> shift) & 255;
                    right = right && channel >= low && channel <= high;
                }
            }
            if (!right && ++wrong < 5) ADD_FAILURE() << "at " << x << ", " << y;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(lit_columns_left, 240);
    EXPECT_LT(lit_columns_right, 1680);
    EXPECT_GT(lit_columns_right - lit_columns_left, 1000) << "the picture reaches across";
}

// The window's shader and the CPU's definition agree on the same frame within
// a few steps of 255 per channel (the GPU's float and its texture reads).
TEST_F(PictureOnFullScreen, TheMonitorLookThroughTheWindowsShaderAgreesWithTheCpuDefinition) {
    const Shown shown = pausedInTheNight({"--look", "crt"});
    ASSERT_EQ(shown.capture.width, 1920);
    ASSERT_FALSE(shown.frame.empty());
    EXPECT_EQ(playerStderr().find("OpenGL"), std::string::npos) << playerStderr();
    std::vector<std::uint8_t> reference(3 * 1440 * 1080);
    dv::drawCrtReference(glowed(shown.frame).data(), 1440, 1080, reference.data());
    int worst = 0;
    double total = 0;
    std::int64_t compared = 0;
    for (int y = 0; y < 1080; ++y) {
        if (overlayMayCover(y)) continue;
        for (int x = 0; x < 1440; ++x) {
            ++compared;
            const std::uint32_t pixel = shown.capture.at(240 + x, y);
            for (int c = 0; c < 3; ++c) {
                const int difference = std::abs(static_cast<int>((pixel >> (16 - 8 * c)) & 255) -
                                                reference[static_cast<std::size_t>(3 * (y * 1440 + x) + c)]);
                worst = std::max(worst, difference);
                total += difference;
            }
        }
    }
    EXPECT_LE(worst, 3);
    EXPECT_LT(total / (3.0 * static_cast<double>(compared)), 0.1);
    EXPECT_EQ(shown.capture.at(100, 500), 0u) << "the bars stay black";
}

TEST_F(PictureOnFullScreen, WithoutOpenGLTheLookFallsBackToThePlainPictureWithOneLine) {
    const Shown shown = pausedInTheNight({"--look", "crt"}, {{"SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so.1"}});
    ASSERT_FALSE(shown.frame.empty());
    const std::string err = playerStderr();
    const std::string line = "dangavilkiai: the monitor look needs OpenGL (";
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(err.find("); showing the plain picture\n"), std::string::npos) << err;
    // The plain sharp fit: the frame's top-left pixel block exactly.
    EXPECT_EQ(shown.capture.at(241, 1), packedAt(shown.frame, 0, 0));
    EXPECT_EQ(shown.capture.at(1000, 500), packedAt(shown.frame, (1000 - 240) * 640 / 1440, 500 * 480 / 1080));
}

// The exact outputs are the show's own 640 x 480 pixels whatever the fit and
// the look: a screenshot and the frames of an .mkv of the same run are the
// same bytes with and without them.
TEST_F(PictureOnFullScreen, ScreenshotsAndMkvFramesAreTheSameWithAndWithoutTheFitAndTheLook) {
    std::vector<std::string> shots;
    std::vector<dv::test::DecodedVideo> videos;
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, {"--fit", "integer", "--look", "crt"}, {"--fit", "sharp", "--look", "plain"}}) {
        std::vector<std::string> args{"--fullscreen", "--mute", "--seed", "7", "--start-time", "21:00:00", "--no-config",
                                      "--screenshot", "1.5:shot.png", "--record", "run.mkv"};
        args.insert(args.end(), more.begin(), more.end());
        auto player = startPlayer(args);
        const std::string window = windowOf(*player);
        ASSERT_FALSE(window.empty()) << playerStderr();
        for (int i = 0; i < 200 && !fs::exists(folder_ / "shot.png"); ++i) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(700ms);
        pressCtrlF9(window);
        ASSERT_TRUE(player->waitFor(5s));
        shots.push_back(slurp(folder_ / "shot.png"));
        videos.push_back(dv::test::decode(folder_ / "run.mkv"));
        fs::remove(folder_ / "shot.png");
        fs::remove(folder_ / "run.mkv");
    }
    for (std::size_t run = 1; run < shots.size(); ++run) {
        EXPECT_FALSE(shots[run].empty());
        EXPECT_EQ(shots[run], shots[0]) << "run " << run;
        const std::size_t frames = std::min(videos[run].frames.size(), videos[0].frames.size());
        EXPECT_GE(frames, 90u);
        for (std::size_t f = 0; f < frames; ++f) {
            ASSERT_EQ(videos[run].frames[f], videos[0].frames[f]) << "run " << run << ", frame " << f;
        }
    }
}

// A --scale too large for the screen opens at the largest that fits, saying
// so; full screen without a window manager covers the screen, and leaving it
// gives the window its place and size again with the whole picture in it.
TEST_F(PictureOnFullScreen, AScaleTooLargeOpensAtTheLargestThatFitsAndFullScreenComesBackToTheWholeWindow) {
    auto player = startPlayer({"--scale", "16", "--mute", "--seed", "7", "--no-config"});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    std::this_thread::sleep_for(2s);
    EXPECT_NE(playerStderr().find("dangavilkiai: --scale 16 does not fit the screen (1920 x 1080); opening at scale 2\n"),
              std::string::npos) << playerStderr();
    const Capture before = capture(window);
    EXPECT_EQ(before.width, 1280);
    EXPECT_EQ(before.height, 960);
    x("xdotool key --window " + window + " alt+Return");
    std::this_thread::sleep_for(1s);
    const Capture full = capture(window);
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    x("xdotool key --window " + window + " alt+Return");
    std::this_thread::sleep_for(1s);
    const Capture after = capture(window);
    ASSERT_EQ(after.width, 1280);
    ASSERT_EQ(after.height, 960);
    // The picture reaches the window's corners: lit pixels near each edge.
    int left = 1280, right = 0, top = 960, bottom = 0;
    for (int y = 0; y < 960; ++y) {
        for (int xx = 0; xx < 1280; ++xx) {
            if (after.at(xx, y) == 0) continue;
            left = std::min(left, xx);
            right = std::max(right, xx);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_LT(left, 100);
    EXPECT_GT(right, 1180);
    EXPECT_LT(top, 100);
    EXPECT_GT(bottom, 860);
    pressCtrlF9(window);
    EXPECT_TRUE(player->waitFor(3s));
}

}  // namespace
