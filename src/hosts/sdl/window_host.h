#pragma once
// The window: SDL, a window on the display, and the host that plays the show in
// it in real time, with sound and the PC's keys.
#include <filesystem>
#include <memory>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "capture/capture.h"
#include "platform/preview.h"
#include "platform/speaker_voice.h"
#include "session/key_log.h"
#include "session/seeking_host.h"
#include "session/timed_key.h"
#include "session/tour.h"

#include <SDL_rect.h>

struct SDL_Window;

namespace dv {

class CrtScreen;

// Whether SDL reaches a display to open a window on. With none reachable, SDL
// falls back to drawing off screen; then `why` (if given) receives what keeps a
// window from showing, e.g. "no display (DISPLAY and WAYLAND_DISPLAY are not set)".
bool displayAvailable(std::string* why = nullptr);

struct WindowSettings {
    int scale = 0;            // 0: the largest whole number that fits the display
    bool fullscreen = false;
    Fit fit = Fit::Sharp;
    Look look = Look::Plain;
    bool mute = false;
    SoundSettings sound{};
    std::filesystem::path output_folder{};  // where Ctrl+F5 and Ctrl+F7 save
    // Draw into a window another program gives (a screen saver's): its X id, or
    // the root window with `root`. Its keys and mouse are left to that program.
    std::uint64_t given_window = 0;
    bool root = false;
    bool given() const { return given_window != 0 || root; }
};

// Why the window cannot open.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// SDL's video for as long as it lives, and the window once open() made it. The
// display is checked first, so that a run can stop before it creates any file.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // What keeps a window from showing, or nothing when one can.
    std::optional<std::string> problem() const;
    // Opens the window, with OpenGL for the monitor look (or, where OpenGL
    // cannot be had, without it after one line saying so). Throws WindowError.
    void open(const WindowSettings& settings);
    SDL_Window& window() { return *window_; }
    // The monitor look's screen, when it was asked for and OpenGL was had.
    CrtScreen* crt() { return crt_.get(); }
    // Where the window stands out of full screen.
    SDL_Rect windowed() const { return windowed_; }

private:
    bool ready_ = false;
    std::string error_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<CrtScreen> crt_;
    SDL_Rect windowed_{};
};

// Each presented frame waits for its time on the wall clock, sounds the speaker up
// to it, goes on screen and to the run's outputs; then the keys due, the user's
// keys and the window's events are taken in, so that a key pressed during a frame
// stands in the machine's buffer at the end of that frame. Closing the window and
// Ctrl+F9 end the run (HostQuit). Time control (TimeControl): pause holds the
// frame and virtual time; a seek throws HostSeek for the run to be played again
// on a fresh machine (from a snapshot, then beginBranch), unseen up to the target
// in slices that give the window its turn at least every 15 ms.
class WindowHost final : public SeekingHost {
public:
    // `video` is one of the outputs' recorders: the one Ctrl+F7 starts and stops.
    WindowHost(Window& window, const WindowSettings& settings, KeySchedule keys, Outputs& outputs,
               VideoToggle& video);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // The wall clock that paces the run starts now.
    void startClock();
    void presentFrame(const Frame& frame, MachinePort& machine) override;

    // Pause and the rate stay across branches.
    void beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered) override;
    std::vector<TimedKey> branchKeys() const override;
    void markScene(std::int64_t time_ns) override;
    const KeyLog& shownLog() const override;
    // Whether the run has shown any frame.
    bool shownAny() const;
    // A run played ahead: it plays some minutes past the run so far, and makes the
    // previews of the seek bar.
    void playAhead(PlayAhead& ahead);
    void tourWith(const Tour* tour) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace dv
