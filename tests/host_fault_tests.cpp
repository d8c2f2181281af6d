// Faults of the machine the player runs on, against the real player: no audio
// device, a disk that fills up during a recording, and a flood of keys, headless
// and in the window under Xvfb.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/recording_readers.h"
#include "support/xvfb_window.h"

namespace dv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;
using test::exitedWith;
using test::slurp;

// Players of the sanitizer build start and run several times slower.
constexpr auto run_limit = 120s;

// ---- No audio device ---------------------------------------------------------

class WindowFaults : public test::WindowUnderXvfb {};

TEST_F(WindowFaults, WithoutSoundItSaysWhyInOneLinePlaysOnAndEndsWithStatusZero) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string line_begins;  // the one line on stderr begins so and ends at the reason
        const char* ended_by;     // "ctrl+F9" or "SIGTERM"
    };
    const std::string device_line = "dangavilkiai: playing without sound: no audio device (";
    const std::vector<Case> cases = {
        // SDL_InitSubSystem fails: no such driver.
        {"no audio driver", {}, {{"SDL_AUDIODRIVER", "dv-no-such-driver"}}, device_line, "ctrl+F9"},
        // The driver starts but SDL_OpenAudioDevice fails: the file it would play
        // into cannot be created.
        {"a device that cannot open",
         {},
         {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (folder_ / "missing" / "sound.raw").string()}},
         device_line,
         "SIGTERM"},
        {"--mute", {"--mute"}, {}, "dangavilkiai: playing without sound (--mute; Ctrl+F8 turns it on)", "ctrl+F9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto player = startPlayer(c.args, c.environment);
        const std::string window = windowOf(*player);
        ASSERT_FALSE(window.empty()) << playerStderr();
        // The show plays on: the night scene's faces and stars appear.
        const test::Capture shot = captureWhen(*player, window, 20s, [](const test::Capture& capture) {
            return capture.outside(std::array<std::uint32_t, 1>{0}) > 10'000;
        });
        EXPECT_GT(shot.outside(std::array<std::uint32_t, 1>{0}), 10'000) << "the show stands still";

        if (std::string_view(c.ended_by) == "SIGTERM") {
            ::kill(player->pid(), SIGTERM);
        } else {
            pressCtrlF9(window);
        }
        const std::optional<int> status = player->waitFor(10s);
        EXPECT_TRUE(exitedWith(status, 0)) << c.ended_by << ": wait status " << status.value_or(-1);

        const std::string err = playerStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.starts_with(c.line_begins)) << err;
        if (c.line_begins == device_line) {
            EXPECT_TRUE(err.ends_with(")\n") && err.size() > device_line.size() + 3) << "SDL's reason: " << err;
        } else {
            EXPECT_EQ(err, c.line_begins + "\n");
        }
    }
}

// ---- The disk fills up during a recording ------------------------------------

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Every output fails as on a full disk once its file would pass a size limit
// (RLIMIT_FSIZE: the write fails with "File too large" where a full disk gives "No
// space left on device"). The run stops with status 1 and one line naming the
// file and the reason, and what was written stays readable. The .mp4 is left out:
// its index comes at the end, so a cut MP4 does not play (docs/capture.md).
TEST(FullDisk, AnOutputThatCannotGrowStopsTheRunWithItsPathAndReasonAndWhatWasWrittenReadsBack) {
    struct Case {
        std::string output;  // the file or folder in the scratch folder
        std::string option;
        std::uint64_t limit_bytes;
        std::function<void(const fs::path&)> check;
    };
    const std::vector<Case> cases = {
        {"show.wav", "--record", 64 << 10,
         [](const fs::path& path) {
             const std::string bytes = slurp(path);
             ASSERT_GT(bytes.size(), 44u + 1000);
             EXPECT_EQ(littleEndian32(bytes, 4), bytes.size() - 8) << "the RIFF size";
             EXPECT_EQ(littleEndian32(bytes, 40), bytes.size() - 44) << "the data size";
             EXPECT_EQ(bytes.size() % 2, 0u) << "whole samples";
         }},
        {"show.mkv", "--record", 64 << 10,
         [](const fs::path& path) {
             av_log_set_level(AV_LOG_FATAL);  // not the decoder's note that the file ends early
             const test::DecodedVideo video = test::decode(path);
             EXPECT_GE(video.frames.size(), 10u);
             EXPECT_FALSE(video.samples.empty());
         }},
        {"show.gif", "--record", 64 << 10,
         [](const fs::path& path) {
             // readGif fails the test unless giflib reads the file to its trailer.
             EXPECT_GE(test::readGif(path).size(), 10u);
         }},
        // Each frame is a file of its own: the limit is below the size of one
        // picture once the first faces are drawn.
        {"frames/", "--record", 4 << 10,
         [](const fs::path& path) {
             std::vector<std::string> names;
             for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
             std::sort(names.begin(), names.end());
             ASSERT_GE(names.size(), 10u);
             for (std::size_t n = 0; n < names.size(); ++n) {
                 char expected[32];
                 std::snprintf(expected, sizeof expected, "%06zu.png", n);
                 EXPECT_EQ(names[n], expected) << "the frames written, from the first, and no partial one";
                 const auto image = test::readIndexedPng((path / names[n]).string());
                 EXPECT_TRUE(image && image->width == 640 && image->height == 480) << names[n];
             }
         }},
        // The trace fails too; the show plays to its end and then says so.
        {"trace.txt", "--trace", 64 << 10, nullptr},
    };
    const fs::path folder = test::testFolder("host_faults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const fs::path output = folder / c.output;
        const fs::path err = folder / ("stderr-" + std::to_string(&c - cases.data()) + ".txt");
        Child player({.argv = {DV_PLAYER, "--headless", "--quiet", "--keys", "1:space,2:space,3:space",
                               c.option, output.string()},
                      .stderr_path = err,
                      .file_size_limit_bytes = c.limit_bytes});
        const std::optional<int> status = player.waitFor(run_limit);
        EXPECT_TRUE(exitedWith(status, 1)) << "wait status " << status.value_or(-1);
        const std::string message = slurp(err);
        EXPECT_TRUE(message.starts_with("dangavilkiai: " + output.string())) << message;
        EXPECT_TRUE(message.ends_with(": File too large\n")) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        if (c.check) c.check(output);
    }
    if (!testing::Test::HasFailure()) fs::remove_all(folder);
}

// ---- A flood of keys ---------------------------------------------------------

// Sixty keys come in the same frame while the night scene makes its first
// drawing: the keyboard keeps the first 15. The show takes one key at each of
// its three key polls and one at each of the credit waits that a "?" starts,
// so it reads six keys, and they must be the first six, in order.
TEST(KeyFlood, SixtyKeysAtOnceAreReadInTheOrderTheyCameAndTheShowEndsAsUsual) {
    std::vector<std::string> pressed;
    std::string timeline;
    for (int i = 0; i < 60; ++i) {
        pressed.push_back(i % 2 == 0 ? "?" : std::string(1, static_cast<char>('a' + (i / 2) % 26)));
        timeline += (i == 0 ? "0.5:" : ",0.5:") + pressed.back();
    }
    const fs::path folder = test::testFolder("host_faults");
    Child player({.argv = {DV_PLAYER, "--headless", "--quiet", "--keys", timeline, "--trace",
                           (folder / "trace.txt").string()},
                  .stderr_path = folder / "stderr.txt"});
    const std::optional<int> status = player.waitFor(run_limit);
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status.value_or(-1) << ": "
                                        << slurp(folder / "stderr.txt");

    std::vector<std::string> read;
    double first_read_s = -1;
    std::istringstream trace(slurp(folder / "trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        const std::size_t call = line.find(" readKey -> \"");
        if (call == std::string::npos) continue;
        if (first_read_s < 0) first_read_s = std::stod(line.substr(0, call));
        const std::string key = line.substr(call + 13, line.size() - call - 14);
        if (!key.empty()) read.push_back(key);
    }
    EXPECT_GT(first_read_s, 0.5) << "the keys came before the first poll";
    EXPECT_EQ(read, std::vector<std::string>(pressed.begin(), pressed.begin() + 6));
    EXPECT_EQ(slurp(folder / "stderr.txt"), "") << "the show ended by itself";
    if (!testing::Test::HasFailure()) fs::remove_all(folder);
}

// A hundred keys typed as fast as X delivers them: the keyboard drops what it
// cannot hold, the show runs on through its scenes, and the window still
// answers Ctrl+F9 at once.
// Sound kept off by --mute is turned on by Ctrl+F8 (the device opened then), not
// "turned off" again.
TEST_F(WindowFaults, CtrlF8AfterMuteTurnsTheSoundOn) {
    auto player = startPlayer({"--mute", "--no-config"},
                              {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (folder_ / "sound.raw").string()}});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    std::this_thread::sleep_for(500ms);
    x("xdotool key --window " + window + " ctrl+F8");
    for (int i = 0; i < 100 && playerStderr().find("sound on") == std::string::npos; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    pressCtrlF9(window);
    EXPECT_TRUE(exitedWith(player->waitFor(10s), 0));
    EXPECT_EQ(playerStderr(),
              "dangavilkiai: playing without sound (--mute; Ctrl+F8 turns it on)\ndangavilkiai: sound on\n");
}

TEST_F(WindowFaults, ABurstOfAHundredKeysNeitherCrashesNorStallsIt) {
    const fs::path trace_path = folder_ / "trace.txt";
    auto player = startPlayer({"--mute", "--trace", trace_path.string()});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    // The keys come once the night scene polls for them.
    for (int i = 0; i < 200 && player->running() && slurp(trace_path).find(" readKey ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    std::string keys;
    for (int i = 0; i < 100; ++i) keys += std::string(" ") + static_cast<char>('a' + i % 26);
    x("xdotool key --window " + window + " --delay 0" + keys);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(player->running()) << "ended before Ctrl+F9: " << playerStderr();
    pressCtrlF9(window);
    const std::optional<int> status = player->waitFor(10s);
    ASSERT_TRUE(status) << "still running after Ctrl+F9";
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << *status;
    // The keys reached the show: it read some of them.
    const std::string trace = slurp(trace_path);
    EXPECT_NE(trace.find("readKey -> \"a\""), std::string::npos);
    EXPECT_EQ(playerStderr(), "dangavilkiai: playing without sound (--mute; Ctrl+F8 turns it on)\n");
}

}  // namespace
}  // namespace dv
