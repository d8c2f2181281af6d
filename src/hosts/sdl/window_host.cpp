// The window host: SDL's video and window, the picture painted into the
// window's own surface, the speaker queued to the sound device, the PC's keys and
// the player's chords (Alt+Enter, Ctrl+F5, Ctrl+F7, Ctrl+F9).
#include "hosts/sdl/window_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/frame_painter.h"
#include "hosts/sdl/key_mapping.h"
#include "hosts/sdl/pacing.h"
#include "hosts/sdl/quiet_stderr.h"
#include "platform/display.h"

namespace dv {

namespace {

constexpr const char* window_title = "dangavilkiai";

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

    int scale = settings.scale;
    if (scale <= 0) {
        SDL_Rect usable{};
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? fittingScale(usable.w, usable.h) : 1;
    }
    const Uint32 flags =
        SDL_WINDOW_RESIZABLE | (settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               Display::width * scale, Display::height * scale, flags);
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
    State(Window& window, const WindowSettings& settings, KeySchedule keys, Outputs& outputs,
          VideoToggle& video)
        : window(window.window()),
          output_folder(settings.output_folder),
          mute(settings.mute),
          sound(settings.sound),
          keys(std::move(keys)),
          outputs(outputs),
          video(video) {}
    ~State() {
        if (shadow) SDL_FreeSurface(shadow);
    }

    void present(const Frame& frame, MachinePort& machine) {
        const Pacer::Clock::time_point now = Pacer::Clock::now();
        const Pacer::Clock::time_point due = pacer->due(frame.time_ns, now);
        if (due > now) std::this_thread::sleep_until(due);
        if (audio) audio->playUpTo(frame.time_ns);
        show(frame);
        // The sound device opens once the first picture is on screen: probing the
        // audio back ends takes tens of milliseconds, and the samples from virtual
        // time 0 on are queued at the next frame all the same.
        if (!audio) audio.emplace(machine.speaker(), mute, sound);
        keys.deliverDue(frame.time_ns, machine);
        outputs.present(frame, machine.speaker());
        if (const std::string failure = video.takeFailure(); !failure.empty()) report(failure);
        takeEvents(machine);
        showTitle(machine.halted());
    }

    void show(const Frame& frame) {
        shown = frame;
        SDL_Surface* const surface = SDL_GetWindowSurface(&window);
        if (!surface) return;
        if (surface->format->BytesPerPixel == 4) {
            const std::vector<SDL_Rect>& changed = painter.paint(frame, *surface);
            if (!changed.empty()) {
                SDL_UpdateWindowSurfaceRects(&window, changed.data(), static_cast<int>(changed.size()));
            }
            return;
        }
        // A display of another depth: paint in 32 bits and let SDL convert.
        if (!shadow || shadow->w != surface->w || shadow->h != surface->h) {
            if (shadow) SDL_FreeSurface(shadow);
            shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                    SDL_PIXELFORMAT_XRGB8888);
            if (!shadow) return;
        }
        std::vector<SDL_Rect> changed = painter.paint(frame, *shadow);
        for (SDL_Rect& rect : changed) {
            SDL_Rect target = rect;
            SDL_BlitSurface(shadow, &rect, surface, &target);
        }
        if (!changed.empty()) {
            SDL_UpdateWindowSurfaceRects(&window, changed.data(), static_cast<int>(changed.size()));
        }
    }

    void showTitle(bool paused) {
        const bool recording = video.recording();
        if (paused == title_paused && recording == title_recording) return;
        title_paused = paused;
        title_recording = recording;
        const std::string title =
            std::string(window_title) + (paused ? " [paused]" : "") + (recording ? " [rec]" : "");
        SDL_SetWindowTitle(&window, title.c_str());
    }

    void toggleRecording() {
        try {
            const bool stopping = video.recording();
            const std::string path = video.toggle();
            report(stopping ? "recorded " + path : "recording to " + path + " (Ctrl+F7 stops)");
        } catch (const RecordError& error) {
            report(error.what());
        }
    }

    void takeEvents(MachinePort& machine) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT: throw HostQuit{};
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        painter.invalidate();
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
                const bool full = (SDL_GetWindowFlags(&window) & SDL_WINDOW_FULLSCREEN) != 0;
                SDL_SetWindowFullscreen(&window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                painter.invalidate();
                break;
            }
            case PlayerKey::Screenshot: saveNumberedScreenshot(shown, output_folder); break;
            case PlayerKey::ToggleRecording: toggleRecording(); break;
            case PlayerKey::ToggleMute:
                if (audio) report(audio->toggleMuted() ? "sound off (Ctrl+F8 turns it on)" : "sound on");
                break;
            case PlayerKey::Quit: throw HostQuit{};
        }
    }

    SDL_Window& window;
    std::filesystem::path output_folder;
    bool mute;
    SoundSettings sound;
    KeySchedule keys;
    Outputs& outputs;
    VideoToggle& video;
    std::optional<AudioOutput> audio;
    std::optional<Pacer> pacer;
    FramePainter painter;
    SDL_Surface* shadow = nullptr;
    Frame shown;
    bool title_paused = false;
    bool title_recording = false;
};

WindowHost::WindowHost(Window& window, const WindowSettings& settings, KeySchedule keys,
                       Outputs& outputs, VideoToggle& video)
    : state_(std::make_unique<State>(window, settings, std::move(keys), outputs, video)) {}

WindowHost::~WindowHost() = default;

void WindowHost::startClock() { state_->pacer.emplace(Pacer::Clock::now()); }

void WindowHost::presentFrame(const Frame& frame, MachinePort& machine) {
    state_->present(frame, machine);
}

}  // namespace dv
