#pragma once
// The real player's window under Xvfb: a fixture that starts its own Xvfb for the
// test suite on a display number that Xvfb picks itself (and ends it by its
// process id), starts the player there in a folder of the test's own, finds its
// window, sends it keys with xdotool and captures what it shows with import.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace dv::test {

// What a window shows, pixel by pixel.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    // Pixels whose colour is not among `colours`.
    template <typename Colours>
    int outside(const Colours& colours) const {
        const std::set<std::uint32_t> allowed(colours.begin(), colours.end());
        int count = 0;
        for (const std::uint32_t pixel : pixels) count += allowed.count(pixel) == 0;
        return count;
    }
    // Pixels of `colour` in rows [first_row, end_row).
    int count(std::uint32_t colour, int first_row, int end_row) const {
        int found = 0;
        for (int y = first_row; y < end_row && y < height; ++y) {
            for (int x = 0; x < width; ++x) found += at(x, y) == colour;
        }
        return found;
    }
    // Whether the picture is made of scale x scale squares of one colour each.
    bool inSquaresOf(int scale) const {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y) != at(x - x % scale, y - y % scale)) return false;
            }
        }
        return true;
    }
};

class WindowUnderXvfb : public testing::Test {
protected:
    static void SetUpTestSuite() { startXvfb("1600x1200x24"); }
    // Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH) for the suite.
    static void startXvfb(const std::string& screen) {
        if (!onPath("Xvfb")) return;
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        // Xvfb picks a free display number itself and writes it to the pipe once it
        // accepts clients. Without -noreset it would reset each time its last client
        // leaves, and a player starting meanwhile could not connect.
        xvfb_ = new Child({.argv = {"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                                    screen, "-nolisten", "tcp", "-noreset"}});
        ::close(pipe_fds[1]);
        pollfd ready{pipe_fds[0], POLLIN, 0};
        std::string number;
        char c = 0;
        while (::poll(&ready, 1, 10'000) == 1 && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipe_fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    static void TearDownTestSuite() {
        if (!xvfb_) return;
        ::kill(xvfb_->pid(), SIGTERM);
        xvfb_->waitFor(std::chrono::seconds(5));
        delete xvfb_;
        xvfb_ = nullptr;
        display_.clear();
    }

    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/deps.sh test installs it)";
        ASSERT_TRUE(onPath("xdotool")) << "xdotool is needed (tools/deps.sh test)";
        ASSERT_TRUE(onPath("import")) << "import (imagemagick) is needed (tools/deps.sh test)";
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("dangavilkiai_window_" + std::to_string(::getpid()) + "_" + test->test_suite_name() +
                   "_" + test->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        if (!HasFailure() && !folder_.empty()) std::filesystem::remove_all(folder_);
    }

    std::string x(const std::string& command) const {
        return output("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
    }

    // Ctrl+F9 in the window, which closes it. The keys are let go outside the
    // window: xdotool stops at the first event for a window that has gone, and
    // keys it left held down would reach the next player on this server.
    void pressCtrlF9(const std::string& window) const {
        x("xdotool keydown --window " + window + " ctrl+F9");
        x("xdotool keyup ctrl+F9");
    }

    // The player in the test's folder, its stderr to stderr.txt there.
    std::unique_ptr<Child> startPlayer(std::vector<std::string> args,
                                       std::vector<std::pair<std::string, std::string>> environment = {}) {
        args.insert(args.begin(), DV_PLAYER);
        return std::make_unique<Child>(Child::Setup{.argv = args,
                                                    .display = display_,
                                                    .folder = folder_,
                                                    .stderr_path = folder_ / "stderr.txt",
                                                    .environment = std::move(environment)});
    }
    std::string playerStderr() const { return slurp(folder_ / "stderr.txt"); }

    // The player's window once it is on screen (its own, not one of a player
    // before it that the server has not yet taken down).
    std::string windowOf(Child& player) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player.running() && std::chrono::steady_clock::now() < until) {
            std::istringstream ids(x("xdotool search --onlyvisible --pid " + std::to_string(player.pid()) +
                                     " --name '^dangavilkiai'"));
            std::string id;
            if (ids >> id) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    Capture capture(const std::string& window) const {
        Capture shot;
        std::istringstream geometry(x("xdotool getwindowgeometry --shell " + window));
        std::string line;
        while (std::getline(geometry, line)) {
            if (line.rfind("WIDTH=", 0) == 0) shot.width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) shot.height = std::stoi(line.substr(7));
        }
        const std::filesystem::path raw = folder_ / "capture.rgb";
        // import waits for ever on a window that has just gone.
        x("timeout 10 import -window " + window + " -depth 8 rgb:" + raw.string());
        const std::string bytes = slurp(raw);
        if (shot.width <= 0 || bytes.size() != static_cast<std::size_t>(shot.width * shot.height * 3)) {
            return {};
        }
        shot.pixels.resize(static_cast<std::size_t>(shot.width * shot.height));
        for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
            const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[3 * i + k]); };
            shot.pixels[i] = (std::uint32_t{byte(0)} << 16) | (std::uint32_t{byte(1)} << 8) | byte(2);
        }
        return shot;
    }

    // Captures the window until `ready` holds for a capture, the player has ended or
    // `limit` has passed.
    template <typename Ready>
    Capture captureWhen(Child& player, const std::string& window, std::chrono::milliseconds limit,
                        Ready ready) {
        const auto until = std::chrono::steady_clock::now() + limit;
        Capture shot = capture(window);
        while (!ready(shot) && player.running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            shot = capture(window);
        }
        return shot;
    }

    static inline Child* xvfb_ = nullptr;
    static inline std::string display_;
    std::filesystem::path folder_;
};

}  // namespace dv::test
