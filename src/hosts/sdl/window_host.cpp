// The window: each presented frame waits for its time on the wall clock, sounds
// the speaker up to it, goes on screen, goes to the outputs of the command line
// (screenshots, recordings, --keys) and then the user's keys and the window's
// events are taken in, so that a key pressed during a frame stands in the
// machine's buffer at the end of that frame.
#include "hosts/sdl/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/quit_signals.h"
#include "hosts/headless/trace_file.h"
#include "hosts/headless/video_toggle.h"
#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/key_mapping.h"
#include "hosts/sdl/pacing.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/screenshot.h"
#include "main/show.h"
#include "platform/machine.h"

namespace dv {

namespace {

constexpr const char* window_title = "dangavilkiai";

// SDL's video subsystem for a scope, initialised with its back ends' own
// diagnostics held back.
class SdlVideo {
public:
    SdlVideo() {
        // The host catches SIGINT and SIGTERM itself (QuitSignals).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QuietStderr quiet;
        ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ready_) error_ = SDL_GetError();
    }
    ~SdlVideo() {
        if (ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // What keeps a window from showing, or nothing when one can.
    std::optional<std::string> problem() const {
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

private:
    bool ready_ = false;
    std::string error_;
};

void report(const std::string& message) { std::fprintf(stderr, "dangavilkiai: %s\n", message.c_str()); }

// The real time of day, where the window's DOS clock starts.
std::int64_t localTimeOfDayNs() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
    return (static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
               1'000'000'000 +
           std::chrono::duration_cast<std::chrono::nanoseconds>(fraction).count();
}

class WindowHost final : public Host {
public:
    // `outputs` is a headless host without an idle limit: it delivers --keys and
    // writes the --screenshot and --record outputs frame by frame, and `video`
    // (one of its recorders) the video that Ctrl+F7 starts and stops.
    WindowHost(SDL_Window& window, HeadlessHost& outputs, VideoToggle& video, bool mute)
        : window_(window), outputs_(outputs), video_(video), mute_(mute) {}
    ~WindowHost() override {
        if (shadow_) SDL_FreeSurface(shadow_);
    }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void startClock() { pacer_.emplace(Pacer::Clock::now()); }

    void presentFrame(const Frame& frame, Machine& machine) override {
        const Pacer::Clock::time_point now = Pacer::Clock::now();
        const Pacer::Clock::time_point due = pacer_->due(frame.time_ns, now);
        if (due > now) std::this_thread::sleep_until(due);
        if (audio_) audio_->playUpTo(frame.time_ns);
        show(frame);
        // The sound device opens once the first picture is on screen: probing the
        // audio back ends takes tens of milliseconds, and the samples from virtual
        // time 0 on are queued at the next frame all the same.
        if (!audio_) audio_.emplace(machine.speaker(), mute_);
        outputs_.presentFrame(frame, machine);
        if (const std::string failure = video_.takeFailure(); !failure.empty()) report(failure);
        takeEvents(machine);
        showTitle(machine.halted());
    }

private:
    void show(const Frame& frame) {
        shown_ = frame;
        SDL_Surface* const surface = SDL_GetWindowSurface(&window_);
        if (!surface) return;
        if (surface->format->BytesPerPixel == 4) {
            const std::vector<SDL_Rect>& changed = painter_.paint(frame, *surface);
            if (!changed.empty()) {
                SDL_UpdateWindowSurfaceRects(&window_, changed.data(),
                                             static_cast<int>(changed.size()));
            }
            return;
        }
        // A display of another depth: paint in 32 bits and let SDL convert.
        if (!shadow_ || shadow_->w != surface->w || shadow_->h != surface->h) {
            if (shadow_) SDL_FreeSurface(shadow_);
            shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                     SDL_PIXELFORMAT_XRGB8888);
            if (!shadow_) return;
        }
        std::vector<SDL_Rect> changed = painter_.paint(frame, *shadow_);
        for (SDL_Rect& rect : changed) {
            SDL_Rect target = rect;
            SDL_BlitSurface(shadow_, &rect, surface, &target);
        }
        if (!changed.empty()) {
            SDL_UpdateWindowSurfaceRects(&window_, changed.data(), static_cast<int>(changed.size()));
        }
    }

    void showTitle(bool paused) {
        const bool recording = video_.recording();
        if (paused == title_paused_ && recording == title_recording_) return;
        title_paused_ = paused;
        title_recording_ = recording;
        const std::string title =
            std::string(window_title) + (paused ? " [paused]" : "") + (recording ? " [rec]" : "");
        SDL_SetWindowTitle(&window_, title.c_str());
    }

    void toggleRecording() {
        try {
            const bool stopping = video_.recording();
            const std::string path = video_.toggle();
            report(stopping ? "recorded " + path : "recording to " + path + " (Ctrl+F7 stops)");
        } catch (const RecordError& error) {
            report(error.what());
        }
    }

    void takeEvents(Machine& machine) {
        if (QuitSignals::quitRequested()) throw HostQuit{};
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT: throw HostQuit{};
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        painter_.invalidate();
                    }
                    break;
                case SDL_KEYDOWN: {
                    const KeyAction action = mapKeyDown(event.key.keysym.sym, event.key.keysym.mod,
                                                        event.key.repeat != 0);
                    if (action.show_key) machine.pressKey(*action.show_key);
                    if (action.player_key) act(*action.player_key);
                    break;
                }
                case SDL_TEXTINPUT:
                    for (const KeyEvent& key : mapTextInput(event.text.text)) machine.pressKey(key);
                    break;
                default: break;
            }
        }
    }

    void act(PlayerKey key) {
        switch (key) {
            case PlayerKey::ToggleFullScreen: {
                const bool full = (SDL_GetWindowFlags(&window_) & SDL_WINDOW_FULLSCREEN) != 0;
                SDL_SetWindowFullscreen(&window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                painter_.invalidate();
                break;
            }
            case PlayerKey::Screenshot: saveScreenshot(shown_, {}); break;
            case PlayerKey::ToggleRecording: toggleRecording(); break;
            case PlayerKey::Quit: throw HostQuit{};
        }
    }

    SDL_Window& window_;
    HeadlessHost& outputs_;
    VideoToggle& video_;
    bool mute_;
    std::optional<AudioOutput> audio_;
    std::optional<Pacer> pacer_;
    FramePainter painter_;
    SDL_Surface* shadow_ = nullptr;
    Frame shown_;
    bool title_paused_ = false;
    bool title_recording_ = false;
};

}  // namespace

bool displayAvailable(std::string* why) {
    const SdlVideo video;
    const std::optional<std::string> problem = video.problem();
    if (problem && why) *why = *problem;
    return !problem;
}

int runInWindow(const Options& options) {
    const QuitSignals signals;
    // Everything SDL opened (the sound, D-Bus for the screen saver) closes at the end.
    const struct SdlQuit {
        ~SdlQuit() { SDL_Quit(); }
    } sdl_quit;
    const SdlVideo video;
    if (const std::optional<std::string> problem = video.problem()) {
        report(*problem + "; to record the show instead, use --headless --record FILE");
        return 1;
    }

    // Every output is opened or checked before the show starts.
    std::unique_ptr<TraceFile> trace;
    HeadlessHost outputs(options.keys.value_or(std::vector<TimedKey>{}), std::nullopt);
    try {
        for (const Screenshot& screenshot : options.screenshots) {
            checkWritable(screenshot.path);
            outputs.addScreenshot(screenshot);
        }
        for (const std::string& path : options.records) outputs.addRecorder(openRecorder(path));
        if (options.trace_path) trace = std::make_unique<TraceFile>(*options.trace_path);
    } catch (const RecordError& error) {
        report(error.what());
        return 2;
    }
    // The video of Ctrl+F7, in the current folder.
    auto toggle = std::make_unique<VideoToggle>(std::filesystem::current_path());
    VideoToggle& toggled_video = *toggle;
    outputs.addRecorder(std::move(toggle));

    // The picture goes to the window's own surface (MIT-SHM on X11) rather than
    // through an OpenGL texture: only changed rows are sent, and a machine without
    // a GPU would otherwise emulate OpenGL on the CPU for every frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    int scale = options.scale;
    if (scale <= 0) {
        SDL_Rect usable{};
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? fittingScale(usable.w, usable.h) : 1;
    }
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* const window =
        SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         Display::width * scale, Display::height * scale, flags);
    if (!window) {
        std::fprintf(stderr, "dangavilkiai: cannot open a window at scale %d (%s)\n", scale,
                     SDL_GetError());
        return 1;
    }

    int status = 0;
    std::int64_t ended_at_ns = 0;
    {
        WindowHost host(*window, outputs, toggled_video, options.mute);
        Machine machine(host, machineConfigFor(options, localTimeOfDayNs(), trace.get()));
        host.startClock();
        try {
            status = playShow(machine);
            machine.presentFinalFrame();
        } catch (const HostQuit&) {
            status = 0;
        } catch (const RecordError& error) {
            report(error.what());
            status = 1;
        }
        ended_at_ns = machine.nowNs();
    }
    status = std::max(status, finishOutputs(outputs, trace.get(), ended_at_ns));
    SDL_DestroyWindow(window);
    return status;
}

}  // namespace dv
