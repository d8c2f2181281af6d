// The window host: SDL's video and window, and each presented frame's way
// through the window's parts: the pacing, the sound, the picture, the events and
// chords, the time control and the title (one file each).
#include "hosts/sdl/window_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "hosts/sdl/crt_screen.h"
#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/full_screen.h"
#include "hosts/sdl/given_window.h"
#include "hosts/sdl/pacing.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/window_controls.h"
#include "hosts/sdl/window_picture.h"
#include "hosts/sdl/window_sound.h"
#include "hosts/sdl/window_title.h"
#include "platform/display.h"
#include "session/key_log.h"
#include "session/time_control.h"

namespace dv {

namespace {

constexpr const char* window_title = "dangavilkiai";

// Unseen play gives the window a turn at least this often: its events, a quit,
// the seek bar's progress.
constexpr std::chrono::milliseconds unseen_slice{15};

// While paused, the window waits this long at most for an event, and a quit
// signal is heard.
constexpr int paused_wait_ms = 15;

// A frame due later than this (at a slow rate) is waited for in steps of it,
// the window's events taken in meanwhile.
constexpr std::chrono::milliseconds long_wait{20};

// How far past the run so far the run played ahead goes: a seek or a preview
// within it finds a snapshot there.
constexpr std::int64_t ahead_span_ns = 600'000'000'000;

void report(const std::string& message) { std::fprintf(stderr, "dangavilkiai: %s\n", message.c_str()); }

}  // namespace

Window::Window() {
    // The run catches SIGINT and SIGTERM itself (QuitSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QuietStderr quiet;
    ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ready_) error_ = SDL_GetError();
}

Window::~Window() {
    crt_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Everything else SDL opened (the sound, D-Bus for the screen saver) closes too.
    SDL_Quit();
}

std::optional<std::string> Window::problem() const {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (x11 && *x11) || (wayland && *wayland);
    if (!ready_) return "cannot open a window (" + error_ + ")";
    if (const std::string_view driver = SDL_GetCurrentVideoDriver();
        driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        return !named ? std::string("no display (DISPLAY and WAYLAND_DISPLAY are not set)")
                      : "cannot reach the display " + std::string((x11 && *x11) ? x11 : wayland);
    }
    return std::nullopt;
}

void Window::open(const WindowSettings& settings) {
    // The picture goes to the window's own surface (MIT-SHM on X11) rather than
    // through an OpenGL texture: only changed rows are sent, and a machine without
    // a GPU would otherwise emulate OpenGL on the CPU for every frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (settings.given()) {
        // The player is the screen saver there: it must not hold the saver off.
        SDL_EnableScreenSaver();
        window_ = openGivenWindow(settings.given_window);
        return;
    }

    SDL_Rect usable{};
    const bool bounded = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    int scale = settings.scale;
    if (scale <= 0) {
        scale = bounded ? fittingScale(usable.w, usable.h) : 1;
    } else if (bounded && (Display::width * scale > usable.w || Display::height * scale > usable.h)) {
        const int fits = fittingScale(usable.w, usable.h);
        report("--scale " + std::to_string(scale) + " does not fit the screen (" + std::to_string(usable.w) +
               " x " + std::to_string(usable.h) + "); opening at scale " + std::to_string(fits));
        scale = fits;
    }
    const auto create = [&](Uint32 more) {
        SDL_Window* made = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            Display::width * scale, Display::height * scale,
                                            SDL_WINDOW_RESIZABLE | more);
        if (made && settings.fullscreen) setFullScreen(*made, true, windowed_);
        return made;
    };
    if (settings.look == Look::Crt) {
        std::string why;
        {
            QuietStderr quiet;
            window_ = create(SDL_WINDOW_OPENGL);
            if (!window_) why = SDL_GetError();
            if (window_) crt_ = CrtScreen::make(*window_, settings.fit, why);
        }
        if (!crt_) {
            report("the monitor look needs OpenGL (" + why + "); showing the plain picture");
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
    }
    if (!window_) window_ = create(0);
    if (!window_) {
        throw WindowError("cannot open a window at scale " + std::to_string(scale) + " (" +
                          SDL_GetError() + ")");
    }
}

bool displayAvailable(std::string* why) {
    const Window window;
    const std::optional<std::string> problem = window.problem();
    if (problem && why) *why = *problem;
    return !problem;
}

struct WindowHost::State {
    using Clock = Pacer::Clock;

    State(Window& window, const WindowSettings& settings, KeySchedule keys, Outputs& outputs,
          VideoToggle& video)
        : window(window.window()),
          outputs(outputs),
          video(video),
          control(std::move(keys)),
          sound(settings.mute, settings.sound),
          given(settings.given()),
          picture(this->window, settings.fit, window.crt()),
          controls(this->window, control, picture, sound, video, settings.output_folder, window.windowed()) {}

    void present(const Frame& frame, MachinePort& machine_port) {
        LoggedPort machine(machine_port, frame.time_ns, control.log());
        if (control.unseen(frame)) {
            // Played unseen up to a seek's target, in slices.
            control.deliverDue(frame.time_ns, machine);
            if (Clock::now() < slice_ends) return;
            takeSlice(frame, machine);
            if (control.unseen(frame)) return;
        }
        if (control.goesLive()) goLive(frame, machine);
        waitUntilDue(frame, machine);
        sound.playUpTo(frame.time_ns, control.rate());
        if (ahead) ahead->playUpTo(std::max(control.lengthNs(), frame.time_ns) + ahead_span_ns);
        controls.takePreview();
        controls.show(frame);
        sound.openOnce(machine);
        control.deliverDue(frame.time_ns, machine);
        outputs.present(frame, machine.speaker());
        if (const std::string failure = video.takeFailure(); !failure.empty()) report(failure);
        controls.takeEvents(frame, machine);
        if (controls.takeRateChange()) resume(frame, machine);
        if (!control.paused()) showTitle(machine);
        holdWhilePaused(frame, machine);
        if (const auto seek = control.takeSeek()) throw HostSeek{*seek};
    }

    // Sleeps until the frame is due; a longer wait (a slow rate) takes in the
    // window's events and hears a quit meanwhile.
    void waitUntilDue(const Frame& frame, MachinePort& machine) {
        const Clock::time_point due = pacer->due(frame.time_ns, Clock::now());
        while (due - Clock::now() > long_wait) {
            SDL_Event event;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min(left, long_wait).count()))) {
                controls.takeEvent(event, frame, machine);
            }
            if (QuitSignals::quitRequested()) throw HostQuit{};
        }
        std::this_thread::sleep_until(due);
    }

    // A turn for the window amid unseen play: its events, a quit, a new seek,
    // and the seek bar filling toward the target.
    void takeSlice(const Frame& frame, MachinePort& machine) {
        controls.takeEvents(frame, machine);
        controls.takeRateChange();
        if (QuitSignals::quitRequested()) throw HostQuit{};
        if (const auto seek = control.takeSeek()) throw HostSeek{*seek};
        showTitle(machine);
        if (control.seekingTo()) picture.showOverlay(controls.bar(frame.time_ns), true);
        slice_ends = Clock::now() + unseen_slice;
    }

    // The first frame shown after a seek (or of the run): the wall clock and the
    // sound take up from it.
    void goLive(const Frame& frame, MachinePort& machine) {
        sound.follow(machine, frame.index == 0 ? 0 : frame.time_ns);
        pacer->rebase(frame.time_ns, Clock::now(), control.rate());
    }

    // While paused the frame stays on screen and virtual time stands; the window's
    // events are taken in, a frame step or a seek ends the wait.
    void holdWhilePaused(const Frame& frame, MachinePort& machine) {
        if (!control.paused()) return;
        // The held frame with its bar goes on screen before the title says so.
        controls.show(frame);
        showTitle(machine);
        overlay_was_shown = picture.overlay().shown(Clock::now());
        while (control.holds()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, paused_wait_ms)) {
                controls.takeEvent(event, frame, machine);
                controls.takeEvents(frame, machine);
                controls.show(frame);
            }
            if (QuitSignals::quitRequested()) throw HostQuit{};
            showTitle(machine);
            if (controls.takePreview()) controls.show(frame);
            if (picture.overlay().shown(Clock::now()) != overlay_was_shown) controls.show(frame);
            overlay_was_shown = picture.overlay().shown(Clock::now());
        }
        control.endHold();
        if (!control.paused()) resume(frame, machine);
    }

    void resume(const Frame& frame, const MachinePort& machine) {
        pacer->rebase(frame.time_ns, Clock::now(), control.rate());
        sound.follow(machine, frame.time_ns);
    }

    void showTitle(const MachinePort& machine) {
        // A window another program gave keeps its own title.
        if (given) return;
        title.show(window, {.paused = control.paused(),
                            .halted = machine.halted(),
                            .stopped = machine.onStopScreen(),
                            .seeking = control.seekingTo().has_value(),
                            .rate = control.rate(),
                            .recording = video.recording()});
    }

    SDL_Window& window;
    Outputs& outputs;
    VideoToggle& video;
    TimeControl control;
    WindowSound sound;
    bool given;
    WindowPicture picture;
    WindowControls controls;
    WindowTitle title;
    std::optional<Pacer> pacer;
    PlayAhead* ahead = nullptr;
    Clock::time_point slice_ends{};
    bool overlay_was_shown = false;
};

WindowHost::WindowHost(Window& window, const WindowSettings& settings, KeySchedule keys,
                       Outputs& outputs, VideoToggle& video)
    : state_(std::make_unique<State>(window, settings, std::move(keys), outputs, video)) {}

WindowHost::~WindowHost() = default;

void WindowHost::startClock() { state_->pacer.emplace(Pacer::Clock::now()); }

void WindowHost::presentFrame(const Frame& frame, MachinePort& machine) {
    state_->present(frame, machine);
}

void WindowHost::beginBranch(KeySchedule keys, std::int64_t live_from_ns,
                             std::vector<TimedKey> delivered) {
    state_->picture.keepShown();
    state_->control.beginBranch(std::move(keys), live_from_ns, std::move(delivered));
}

const KeyLog& WindowHost::shownLog() const { return state_->control.shownLog(); }

bool WindowHost::shownAny() const { return state_->control.shownAny(); }

std::vector<TimedKey> WindowHost::branchKeys() const { return state_->control.branchKeys(); }

void WindowHost::markScene(std::int64_t time_ns) { state_->control.markScene(time_ns); }

void WindowHost::playAhead(PlayAhead& ahead) {
    state_->ahead = &ahead;
    state_->controls.playAhead(ahead);
}

void WindowHost::tourWith(const Tour* tour) { state_->control.tourWith(tour); }

}  // namespace dv
