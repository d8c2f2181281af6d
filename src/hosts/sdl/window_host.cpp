// The window host: SDL's video and window, the picture painted into the
// window's own surface, the speaker queued to the sound device, the PC's keys and
// the player's chords (Alt+Enter, Ctrl+F5, Ctrl+F7, Ctrl+F9) and time control
// (pause, frame steps, seeks, the playback rate, the seek bar).
#include "hosts/sdl/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/crt_screen.h"
#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/given_window.h"
#include "hosts/sdl/key_mapping.h"
#include "hosts/sdl/overlay.h"
#include "hosts/sdl/pacing.h"
#include "hosts/sdl/quiet_stderr.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "session/key_log.h"

namespace dv {

namespace {

constexpr const char* window_title = "dangavilkiai";

void report(const std::string& message) { std::fprintf(stderr, "dangavilkiai: %s\n", message.c_str()); }

// Full screen on the desktop, or back to the window `windowed` (which entering
// keeps). Without a window manager nothing moves or sizes the window but the
// player: it covers the display itself, and takes its place and size again.
void setFullScreen(SDL_Window& window, bool full, SDL_Rect& windowed) {
    SDL_Rect display{};
    const int index = SDL_GetWindowDisplayIndex(&window);
    if (full) {
        SDL_GetWindowPosition(&window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(&window, &windowed.w, &windowed.h);
        if (index >= 0 && SDL_GetDisplayBounds(index, &display) == 0) {
            SDL_SetWindowPosition(&window, display.x, display.y);
            SDL_SetWindowSize(&window, display.w, display.h);
        }
        SDL_SetWindowFullscreen(&window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(&window, 0);
    if (windowed.w > 0 && windowed.h > 0) {
        SDL_SetWindowSize(&window, windowed.w, windowed.h);
        SDL_SetWindowPosition(&window, windowed.x, windowed.y);
    }
}

std::string absolutePath(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).string();
}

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
    static constexpr std::array<double, 5> rates{0.25, 0.5, 1.0, 2.0, 4.0};
    static constexpr std::size_t normal_rate = 2;
    static constexpr std::int64_t seek_step_ns = 5'000'000'000;

    State(Window& window, const WindowSettings& settings, KeySchedule keys, Outputs& outputs,
          VideoToggle& video)
        : window(window.window()),
          windowed(window.windowed()),
          crt(window.crt()),
          output_folder(settings.output_folder),
          mute(settings.mute),
          given(settings.given()),
          sound(settings.sound),
          keys(std::move(keys)),
          outputs(outputs),
          video(video),
          painter(settings.fit) {}
    ~State() {
        if (shadow) SDL_FreeSurface(shadow);
    }

    double rate() const { return rates[rate_index]; }

    void present(const Frame& frame, MachinePort& machine_port) {
        LoggedPort machine(machine_port, frame.time_ns, log);
        furthest_ns = std::max(furthest_ns, frame.time_ns);
        if (frame.time_ns < live_from_ns) {
            // Played unseen up to a seek's target.
            deliverKeys(frame, machine);
            return;
        }
        if (!live) goLive(frame, machine);
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = pacer->due(frame.time_ns, now);
        if (due > now) std::this_thread::sleep_until(due);
        if (audio && rate() == 1.0) audio->playUpTo(frame.time_ns);
        show(frame);
        // The sound device opens once the first picture is on screen: probing the
        // audio back ends takes tens of milliseconds, and the samples from the
        // branch's start on are queued at the next frame all the same.
        if (!audio) {
            audio.emplace(machine.speaker(), mute, sound);
            audio->follow(machine.speaker(), sound_from_ns);
        }
        deliverKeys(frame, machine);
        outputs.present(frame, machine.speaker());
        if (const std::string failure = video.takeFailure(); !failure.empty()) report(failure);
        takeEvents(frame, machine);
        showTitle(machine.halted());
        holdWhilePaused(frame, machine);
        if (seek_asked) seek();
    }

    void deliverKeys(const Frame& frame, MachinePort& machine) {
        keys.deliverDue(frame.time_ns, machine);
        if (!tour) return;
        if (const std::optional<KeyEvent> key = tour->keyDue(frame.time_ns, log)) machine.pressKey(*key);
    }

    // The first frame shown after a seek (or of the run): the wall clock and the
    // sound take up from it.
    void goLive(const Frame& frame, MachinePort& machine) {
        live = true;
        sound_from_ns = live_from_ns == 0 ? 0 : frame.time_ns;
        pacer->rebase(frame.time_ns, Clock::now(), rate());
        if (audio) audio->follow(machine.speaker(), sound_from_ns);
    }

    // While paused the frame stays on screen and virtual time stands; the window's
    // events are taken in, a frame step or a seek ends the wait.
    void holdWhilePaused(const Frame& frame, MachinePort& machine) {
        if (!paused) return;
        while (paused && !step && !seek_asked) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 50)) {
                takeEvent(event, frame, machine);
                takeEvents(frame, machine);
            }
            if (QuitSignals::quitRequested()) throw HostQuit{};
            showTitle(machine.halted());
            if (overlay.shown(Clock::now()) || overlay_drawn) show(frame);
        }
        step = false;
        if (!paused) resume(frame, machine);
    }

    void resume(const Frame& frame, const MachinePort& machine) {
        pacer->rebase(frame.time_ns, Clock::now(), rate());
        if (audio) audio->follow(machine.speaker(), frame.time_ns);
    }

    // The run is played again on a fresh machine (HostSeek), from its start or a
    // snapshot, unseen up to the target; the keys from the target on are dropped.
    void seek() {
        throw HostSeek{std::max<std::int64_t>(*std::exchange(seek_asked, std::nullopt), 0)};
    }

    // The keys of the branch: those received and those still to come.
    std::vector<TimedKey> branchKeys() const {
        std::vector<TimedKey> all = log.keys();
        for (const TimedKey& key : keys.remaining()) all.push_back(key);
        return all;
    }

    void beginBranch(KeySchedule branch_keys, std::int64_t from_ns, std::vector<TimedKey> delivered) {
        // The scenes of the new branch may start elsewhere after its target.
        std::erase_if(scene_marks_ns, [&](std::int64_t ns) { return ns >= from_ns; });
        keys = std::move(branch_keys);
        log.restart(std::move(delivered));
        live_from_ns = from_ns;
        live = false;
    }

    SeekBarState barState(const Frame& frame) const {
        SeekBarState bar;
        bar.position_ns = frame.time_ns;
        bar.length_ns = furthest_ns;
        bar.marks_ns = scene_marks_ns;
        bar.paused = paused;
        bar.rate = rate();
        return bar;
    }

    void show(const Frame& frame) {
        shown = frame;
        if (crt) {
            const Clock::time_point now = Clock::now();
            const std::function<void(SDL_Surface&)> draw = [&](SDL_Surface& on) { overlay.draw(on, barState(frame), now); };
            overlay_drawn = overlay.shown(now);
            crt->present(frame, overlay_drawn ? &draw : nullptr);
            return;
        }
        SDL_Surface* const surface = SDL_GetWindowSurface(&window);
        if (!surface) return;
        const Clock::time_point now = Clock::now();
        const bool over = overlay.shown(now);
        // The overlay is drawn on the window only: where it stood, the picture is
        // painted again.
        if (over || overlay_drawn) painter.invalidate();
        overlay_drawn = over;
        SDL_Surface* target = surface;
        if (surface->format->BytesPerPixel != 4) {
            // A display of another depth: paint in 32 bits and let SDL convert.
            if (!shadow || shadow->w != surface->w || shadow->h != surface->h) {
                if (shadow) SDL_FreeSurface(shadow);
                shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                        SDL_PIXELFORMAT_XRGB8888);
                if (!shadow) return;
            }
            target = shadow;
        }
        std::vector<SDL_Rect> changed = painter.paint(frame, *target);
        if (over) overlay.draw(*target, barState(frame), now);
        if (target != surface) {
            for (SDL_Rect& rect : changed) {
                SDL_Rect to = rect;
                SDL_BlitSurface(shadow, &rect, surface, &to);
            }
        }
        if (!changed.empty()) {
            SDL_UpdateWindowSurfaceRects(&window, changed.data(), static_cast<int>(changed.size()));
        }
    }

    void showTitle(bool halted) {
        // A window another program gave keeps its own title.
        if (given) return;
        const bool recording = video.recording();
        const double shown_rate = rate();
        if (halted == title_halted && recording == title_recording && paused == title_paused &&
            shown_rate == title_rate) {
            return;
        }
        title_halted = halted;
        title_recording = recording;
        title_paused = paused;
        title_rate = shown_rate;
        std::string title = window_title;
        if (paused) title += " [paused]";
        if (halted) title += " [halted]";
        if (shown_rate != 1.0) {
            char text[32];
            std::snprintf(text, sizeof text, " [%gx]", shown_rate);
            title += text;
        }
        if (recording) title += " [rec]";
        SDL_SetWindowTitle(&window, title.c_str());
    }

    void toggleRecording() {
        try {
            const bool stopping = video.recording();
            const std::string path = absolutePath(video.toggle());
            const std::string message =
                stopping ? "recorded " + path : "recording to " + path + " (Ctrl+F7 stops)";
            report(message);
            overlay.showMessage(message, Clock::now());
        } catch (const RecordError& error) {
            report(error.what());
        }
    }

    void saveScreenshot() {
        if (const auto path = saveNumberedScreenshot(shown, output_folder)) {
            overlay.showMessage("saved " + path->string(), Clock::now());
        }
    }

    void takeEvents(const Frame& frame, MachinePort& machine) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) takeEvent(event, frame, machine);
    }

    void takeEvent(const SDL_Event& event, const Frame& frame, MachinePort& machine) {
        switch (event.type) {
            case SDL_QUIT: throw HostQuit{};
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    painter.invalidate();
                    if (crt) crt->invalidate();
                    if (paused) show(frame);
                }
                break;
            case SDL_KEYDOWN: {
                const KeyAction action = mapKeyDown(event.key.keysym.sym, event.key.keysym.mod,
                                                    event.key.repeat != 0);
                if (action.show_key) machine.pressKey(*action.show_key);
                if (action.player_key) act(*action.player_key, frame, machine);
                break;
            }
            case SDL_TEXTINPUT:
                for (const KeyEvent& key : mapTextInput(event.text.text)) machine.pressKey(key);
                break;
            case SDL_MOUSEMOTION:
                // The window appearing under the pointer reports a motion too: the
                // bar shows only once the pointer has moved over it.
                if (pointer && (pointer->x != event.motion.x || pointer->y != event.motion.y)) {
                    overlay.showBar(Clock::now());
                }
                pointer = SDL_Point{event.motion.x, event.motion.y};
                if (dragging) seekToBar(event.motion.x);
                break;
            case SDL_MOUSEBUTTONDOWN: takeClick(event.button, frame, machine); break;
            case SDL_MOUSEBUTTONUP:
                dragging = false;
                overlay.holdBar(false);
                break;
            default: break;
        }
    }

    void takeClick(const SDL_MouseButtonEvent& click, const Frame& frame, MachinePort& machine) {
        if (click.button != SDL_BUTTON_LEFT) return;
        if (!overlay.barShown(Clock::now())) {
            overlay.showBar(Clock::now());
            return;
        }
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(&window, &width, &height);
        const SeekBarLayout layout = seekBarLayout(width, height);
        const SDL_Point at{click.x, click.y};
        if (!SDL_PointInRect(&at, &layout.bar)) return;
        if (SDL_PointInRect(&at, &layout.button)) {
            act(PlayerKey::TogglePause, frame, machine);
            return;
        }
        dragging = true;
        overlay.holdBar(true);
        seekToBar(click.x);
    }

    void seekToBar(int x) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(&window, &width, &height);
        seek_asked = trackTimeNs(seekBarLayout(width, height), x, furthest_ns);
    }

    void act(PlayerKey key, const Frame& frame, MachinePort& machine) {
        switch (key) {
            case PlayerKey::ToggleFullScreen: {
                const bool full = (SDL_GetWindowFlags(&window) & SDL_WINDOW_FULLSCREEN) != 0;
                setFullScreen(window, !full, windowed);
                painter.invalidate();
                if (crt) crt->invalidate();
                break;
            }
            case PlayerKey::Screenshot: saveScreenshot(); break;
            case PlayerKey::ToggleRecording: toggleRecording(); break;
            case PlayerKey::ToggleMute:
                if (audio) report(audio->toggleMuted() ? "sound off (Ctrl+F8 turns it on)" : "sound on");
                break;
            case PlayerKey::Quit: throw HostQuit{};
            case PlayerKey::TogglePause:
                paused = !paused;
                overlay.showBar(Clock::now());
                break;
            case PlayerKey::SeekBack:
                if (paused) {
                    // The frame before this one: frame number index, counting from 1.
                    if (frame.index > 0) seek_asked = Machine::frameTimeNs(frame.index);
                } else {
                    seek_asked = frame.time_ns - seek_step_ns;
                }
                overlay.showBar(Clock::now());
                break;
            case PlayerKey::SeekOn:
                if (paused) {
                    step = true;
                } else {
                    seek_asked = frame.time_ns + seek_step_ns;
                }
                overlay.showBar(Clock::now());
                break;
            case PlayerKey::Slower:
            case PlayerKey::Faster: {
                const std::size_t was = rate_index;
                rate_index = key == PlayerKey::Slower ? (rate_index > 0 ? rate_index - 1 : 0)
                                                      : std::min(rate_index + 1, rates.size() - 1);
                if (rate_index == was) break;
                char text[32];
                std::snprintf(text, sizeof text, "rate %gx%s", rate(), rate() == 1.0 ? "" : " (no sound)");
                overlay.showMessage(text, Clock::now());
                resume(frame, machine);
                break;
            }
        }
    }

    SDL_Window& window;
    SDL_Rect windowed{};                // where the window stood before full screen
    CrtScreen* crt;                     // the monitor look, or the plain picture on the window's surface
    std::filesystem::path output_folder;
    bool mute = false;
    bool given = false;
    SoundSettings sound;
    KeySchedule keys;
    Outputs& outputs;
    VideoToggle& video;
    std::optional<AudioOutput> audio;
    std::optional<Pacer> pacer;
    FramePainter painter;
    Overlay overlay;
    SDL_Surface* shadow = nullptr;
    Frame shown;
    KeyLog log;
    const Tour* tour = nullptr;
    std::int64_t furthest_ns = 0;       // the run so far: the latest frame of any branch
    std::vector<std::int64_t> scene_marks_ns;  // where the scenes start, in time order
    std::int64_t live_from_ns = 0;      // frames before it are played unseen
    std::int64_t sound_from_ns = 0;
    bool live = false;
    bool paused = false;
    bool step = false;                  // paused: let one frame through
    bool dragging = false;
    std::optional<SDL_Point> pointer;   // where the mouse was last seen
    bool overlay_drawn = false;
    std::optional<std::int64_t> seek_asked;
    std::size_t rate_index = normal_rate;
    bool title_halted = false;
    bool title_paused = false;
    bool title_recording = false;
    double title_rate = 1.0;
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
    state_->beginBranch(std::move(keys), live_from_ns, std::move(delivered));
}

const KeyLog& WindowHost::keyLog() const { return state_->log; }

std::vector<TimedKey> WindowHost::branchKeys() const { return state_->branchKeys(); }

void WindowHost::tourWith(const Tour* tour) { state_->tour = tour; }

void WindowHost::markScene(std::int64_t time_ns) {
    std::vector<std::int64_t>& marks = state_->scene_marks_ns;
    const auto at = std::lower_bound(marks.begin(), marks.end(), time_ns);
    if (at == marks.end() || *at != time_ns) marks.insert(at, time_ns);
}

}  // namespace dv
