// The player as the X desktop's screen saver: it draws into a window another
// program made, fills it and follows its size, leaves its keys alone and ends at
// once on SIGTERM; and the screen saver daemon itself starts it.
#include <pwd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/xvfb_window.h"

namespace dv::test {
namespace {

using namespace std::chrono_literals;

// A window of the test's own, made by a small X client, resized on request.
class GivenWindow {
public:
    GivenWindow(const std::string& display, int width, int height) {
        const std::string command = "DISPLAY=" + display + " " + DV_X_TEST_WINDOW + " " +
                                    std::to_string(width) + " " + std::to_string(height);
        to_ = ::popen(("exec env " + command + " > " + id_file_).c_str(), "w");
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (id_.empty() && std::chrono::steady_clock::now() < until) {
            std::ifstream in(id_file_);
            std::getline(in, id_);
            if (id_.empty()) std::this_thread::sleep_for(20ms);
        }
    }
    ~GivenWindow() {
        if (to_) ::pclose(to_);
        std::remove(id_file_.c_str());
    }
    const std::string& id() const { return id_; }
    void resize(int width, int height) {
        std::fprintf(to_, "resize %d %d\n", width, height);
        std::fflush(to_);
    }

private:
    std::string id_file_ = testing::TempDir() + "x_test_window_" + std::to_string(::getpid());
    std::FILE* to_ = nullptr;
    std::string id_;
};

// Pixels of the capture that are neither black nor the helper's white: the show.
int shown(const Capture& shot, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += shot.at(x, y) != 0 && shot.at(x, y) != 0xFFFFFF;
    }
    return count;
}

// Waits until `ok` holds for a capture of `window`, and returns that capture.
template <class Check>
Capture waitForCapture(const std::function<Capture()>& take, Check ok) {
    Capture shot;
    for (const auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        shot = take();
        if (shot.width > 0 && ok(shot)) break;
        std::this_thread::sleep_for(100ms);
    }
    return shot;
}

class ScreenSaver : public WindowUnderXvfb {
protected:
    // The whole screen, as the root window shows it.
    Capture captureScreen() const {
        const std::filesystem::path raw = folder_ / "screen.rgb";
        x("timeout 10 import -window root -depth 8 rgb:" + raw.string());
        const std::string bytes = slurp(raw);
        Capture shot;
        shot.width = 1600;
        shot.height = 1200;
        if (bytes.size() != 1600u * 1200u * 3u) return {};
        shot.pixels.resize(1600u * 1200u);
        for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
            const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[3 * i + k]); };
            shot.pixels[i] = (std::uint32_t{byte(0)} << 16) | (std::uint32_t{byte(1)} << 8) | byte(2);
        }
        return shot;
    }
};

TEST_F(ScreenSaver, DrawsIntoAGivenWindowFillingItFollowsItsSizeAndEndsAtOnceOnSigterm) {
    GivenWindow given(display_, 320, 240);
    ASSERT_FALSE(given.id().empty()) << "the test's X window did not appear";
    auto player = startPlayer({"--no-config", "--window-id", given.id()});
    const auto take = [&] { return capture(given.id()); };

    // The whole window is the show's: its corners black, the faces in its middle,
    // no white of the window's own background left.
    Capture shot = waitForCapture(take, [](const Capture& c) { return c.width == 320 && c.count(0xFFFFFF, 0, c.height) == 0 && shown(c, 0, 0, c.width, c.height) > 500; });
    ASSERT_EQ(shot.width, 320) << playerStderr();
    EXPECT_EQ(shot.count(0xFFFFFF, 0, shot.height), 0);
    EXPECT_GT(shown(shot, 0, 0, 320, 240), 500) << "the night scene, made small";

    given.resize(800, 600);
    shot = waitForCapture(take, [](const Capture& c) { return c.width == 800 && c.count(0xFFFFFF, 0, c.height) == 0 && shown(c, 400, 300, 800, 600) > 500; });
    ASSERT_EQ(shot.width, 800);
    EXPECT_EQ(shot.count(0xFFFFFF, 0, shot.height), 0) << "the enlarged window is filled";
    EXPECT_GT(shown(shot, 400, 300, 800, 600), 500) << "the picture follows the window's size";

    ASSERT_TRUE(player->running()) << playerStderr();
    const auto asked = std::chrono::steady_clock::now();
    ::kill(player->pid(), SIGTERM);
    const std::optional<int> status = player->waitFor(2000ms);
    const auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << playerStderr();
    EXPECT_LT(took, 50ms + 30ms) << "(50 ms, and the test's own polling)";
}

// The daemon from Debian, on this Xvfb display, with the player as its only
// program: activating it starts the player, which draws on the saver's window.
// The daemon launches no programs as root, so it runs as the unprivileged user.
TEST_F(ScreenSaver, TheDaemonStartsThePlayerWhichDrawsOnItsWindow) {
    if (!onPath("xscreensaver") || !onPath("xscreensaver-command")) GTEST_SKIP() << "xscreensaver is not installed";
    if (::geteuid() != 0 || !onPath("setpriv")) GTEST_SKIP() << "needs root to run the daemon as nobody";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::filesystem::path home = folder_ / "home";
    std::filesystem::create_directories(home);
    std::ofstream(home / ".xscreensaver") << "mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\n"
                                             "splash: False\nfade: False\nunfade: False\n"
                                             "programs: " DV_PLAYER " -root \\n\n";
    ASSERT_EQ(::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown((home / ".xscreensaver").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::vector<std::string> as_nobody = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                                "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    std::vector<std::string> daemon_argv = as_nobody;
    daemon_argv.insert(daemon_argv.end(), {"xscreensaver", "-no-splash"});
    Child daemon({.argv = daemon_argv, .display = display_, .folder = folder_,
                  .stderr_path = folder_ / "daemon.txt", .environment = {{"HOME", home.string()}}});
    std::this_thread::sleep_for(1s);
    std::string activate;
    for (const std::string& word : as_nobody) activate += word + " ";
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (x("env HOME=" + home.string() + " " + activate + "xscreensaver-command -activate").find("blanking") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
    }
    // The player's night scene on the screen: the screen saver's window is the
    // whole screen, which the root window's capture shows.
    const Capture screen = waitForCapture([&] { return captureScreen(); },
                                          [](const Capture& c) { return shown(c, 0, 0, c.width, c.height) > 2000; });
    ::kill(daemon.pid(), SIGTERM);
    daemon.waitFor(5000ms);
    EXPECT_GT(shown(screen, 0, 0, screen.width, screen.height), 2000) << slurp(folder_ / "daemon.txt");
}

}  // namespace
}  // namespace dv::test
