// A far seek in the real window under Xvfb: the window keeps presenting while
// the hour is played unseen (the seek bar filling), and Ctrl+F9 meanwhile ends
// the run at once with the session saved. What the window presents is read off
// the X server's damage reports for the window, with the server's timestamps;
// the keys are sent to the window as X events.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/xvfb_window.h"

// After gtest: Xlib's macros (None, Bool, Status) would clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using dv::test::slurp;

// libX11 and libXdamage, opened at run time: the suite links neither.
class XClient {
public:
    XClient() {
        x11_ = ::dlopen("libX11.so.6", RTLD_NOW);
        damage_ = ::dlopen("libXdamage.so.1", RTLD_NOW);
        if (!x11_ || !damage_) return;
        open_ = reinterpret_cast<decltype(open_)>(::dlsym(x11_, "XOpenDisplay"));
        close_ = reinterpret_cast<decltype(close_)>(::dlsym(x11_, "XCloseDisplay"));
        pending_ = reinterpret_cast<decltype(pending_)>(::dlsym(x11_, "XPending"));
        next_ = reinterpret_cast<decltype(next_)>(::dlsym(x11_, "XNextEvent"));
        flush_ = reinterpret_cast<decltype(flush_)>(::dlsym(x11_, "XFlush"));
        send_ = reinterpret_cast<decltype(send_)>(::dlsym(x11_, "XSendEvent"));
        keycode_ = reinterpret_cast<decltype(keycode_)>(::dlsym(x11_, "XKeysymToKeycode"));
        root_ = reinterpret_cast<decltype(root_)>(::dlsym(x11_, "XDefaultRootWindow"));
        query_ = reinterpret_cast<bool (*)(Display*, int*, int*)>(::dlsym(damage_, "XDamageQueryExtension"));
        create_ = reinterpret_cast<XID (*)(Display*, Drawable, int)>(::dlsym(damage_, "XDamageCreate"));
    }
    ~XClient() {
        if (display_) close_(display_);
        if (damage_) ::dlclose(damage_);
        if (x11_) ::dlclose(x11_);
    }
    bool usable() const { return open_ && create_; }

    // Connects and asks for a report of every rectangle drawn in `window`.
    bool watch(const std::string& display, Window window) {
        display_ = open_(display.c_str());
        int errors = 0;
        if (!display_ || !query_(display_, &damage_event_, &errors)) return false;
        window_ = window;
        create_(display_, window, 0);  // XDamageReportRawRectangles
        flush_(display_);
        return true;
    }

    // The server times (ms) of the damage reports that have come.
    void takeReports(std::vector<unsigned long>& times) {
        // XDamageNotifyEvent, as libXdamage lays it out.
        struct DamageNotify {
            int type;
            unsigned long serial;
            Bool send_event;
            Display* display;
            Drawable drawable;
            XID damage;
            int level;
            Bool more;
            Time timestamp;
        };
        while (pending_(display_) > 0) {
            XEvent event;
            next_(display_, &event);
            if (event.type == damage_event_) times.push_back(reinterpret_cast<DamageNotify*>(&event)->timestamp);
        }
    }
    int fd() const { return ConnectionNumber(display_); }

    // Ctrl+F9 pressed in the window, as key events sent to it.
    void sendCtrlF9() {
        const auto key = [&](KeySym symbol, bool down, unsigned state) {
            XEvent event{};
            XKeyEvent& k = event.xkey;
            k.type = down ? KeyPress : KeyRelease;
            k.display = display_;
            k.window = window_;
            k.root = root_(display_);
            k.time = CurrentTime;
            k.state = state;
            k.keycode = keycode_(display_, symbol);
            k.same_screen = True;
            send_(display_, window_, True, down ? KeyPressMask : KeyReleaseMask, &event);
        };
        key(XK_Control_L, true, 0);
        key(XK_F9, true, ControlMask);
        flush_(display_);
        key(XK_F9, false, ControlMask);
        key(XK_Control_L, false, ControlMask);
        flush_(display_);
    }

private:
    void* x11_ = nullptr;
    void* damage_ = nullptr;
    Display* (*open_)(const char*) = nullptr;
    int (*close_)(Display*) = nullptr;
    int (*pending_)(Display*) = nullptr;
    int (*next_)(Display*, XEvent*) = nullptr;
    int (*flush_)(Display*) = nullptr;
    Status (*send_)(Display*, Window, Bool, long, XEvent*) = nullptr;
    KeyCode (*keycode_)(Display*, KeySym) = nullptr;
    Window (*root_)(Display*) = nullptr;
    bool (*query_)(Display*, int*, int*) = nullptr;
    XID (*create_)(Display*, Drawable, int) = nullptr;
    Display* display_ = nullptr;
    Window window_ = 0;
    int damage_event_ = 0;
};

class WindowSeek : public dv::test::WindowUnderXvfb {};

TEST_F(WindowSeek, AnHourNeverPlayedKeepsTheWindowPresentingAndCtrlF9EndsItAtOnceWithTheSessionSaved) {
    XClient client;
    if (!client.usable()) GTEST_SKIP() << "libX11 or libXdamage is missing";
    auto player = startPlayer({"--mute", "--keys", "12:space", "--start-at", "3600", "--save-session",
                               (folder_ / "run.session").string()});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    ASSERT_TRUE(client.watch(display_, std::stoul(window)));
    EXPECT_NE(x("xdotool getwindowname " + window).find("[seeking]"), std::string::npos);

    // Half a second into the seek (about a third of it), Ctrl+F9.
    std::vector<unsigned long> presented;
    const auto collect = [&](std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && player->running()) {
            pollfd ready{client.fd(), POLLIN, 0};
            ::poll(&ready, 1, 1);
            client.takeReports(presented);
        }
    };
    collect(500ms);
    client.sendCtrlF9();
    const auto asked = std::chrono::steady_clock::now();
    while (player->running() && std::chrono::steady_clock::now() - asked < 5s) std::this_thread::sleep_for(1ms);
    const auto answered_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_FALSE(player->running()) << "still running after Ctrl+F9";
    client.takeReports(presented);

    ASSERT_GT(presented.size(), 10u) << "the window presents while it seeks";
    unsigned long largest_gap_ms = 0;
    for (std::size_t i = 1; i < presented.size(); ++i) {
        largest_gap_ms = std::max(largest_gap_ms, presented[i] - presented[i - 1]);
    }
    RecordProperty("largest_gap_ms", std::to_string(largest_gap_ms));
    RecordProperty("quit_answered_ms", std::to_string(answered_ms));
    std::printf("largest gap between presented frames %lu ms, Ctrl+F9 answered in %.1f ms\n", largest_gap_ms,
                answered_ms);
    EXPECT_LT(largest_gap_ms, 33u);
    EXPECT_LT(answered_ms, 50.0);
    const std::string session = slurp(folder_ / "run.session");
    EXPECT_NE(session.find("key 12.000000000 space"), std::string::npos) << session;
}

TEST_F(WindowSeek, AStartPartWaySeekedBackIsNoStartPastTheEndOfTheRun) {
    auto player = startPlayer({"--mute", "--start-at", "6"});
    const std::string window = windowOf(*player);
    ASSERT_FALSE(window.empty()) << playerStderr();
    for (int i = 0; i < 250 && x("xdotool getwindowname " + window) != "dangavilkiai\n"; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(x("xdotool getwindowname " + window), "dangavilkiai\n") << "the run reaches its start";
    x("xdotool key --window " + window + " ctrl+shift+Left");
    std::this_thread::sleep_for(300ms);
    pressCtrlF9(window);
    const std::optional<int> status = player->waitFor(5s);
    EXPECT_TRUE(dv::test::exitedWith(status, 0)) << playerStderr();
    EXPECT_EQ(playerStderr().find("past the end"), std::string::npos) << playerStderr();
}

}  // namespace
