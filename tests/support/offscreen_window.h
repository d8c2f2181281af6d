#pragma once
// The window host in the test's own process, on SDL's offscreen video and its
// dummy sound: no display needed. A recorder among the run's outputs sees each
// frame the window shows, and a script can push SDL events there, so that they
// reach the host at the frame they are meant for.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "hosts/sdl/window_host.h"

namespace dv::test {

// The frames shown, and what the script does at each.
class ShownFrames final : public Recorder {
public:
    explicit ShownFrames(std::function<void(const Frame&)> script) : script_(std::move(script)) {}
    void addFrame(const Frame& frame, std::span<const std::int16_t>) override {
        times_ns.push_back(frame.time_ns);
        if (script_) script_(frame);
    }
    void finish() override {}
    bool needsSound() const override { return false; }

    std::vector<std::int64_t> times_ns;

private:
    std::function<void(const Frame&)> script_;
};

inline void pushKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

inline void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

inline void pushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

inline void pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

// SDL's drivers that need no display or sound device, chosen before SDL starts.
struct OffscreenDrivers {
    OffscreenDrivers() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~OffscreenDrivers() {
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
    }
};

// An open window and a host on it, whose outputs hold `shown`.
class OffscreenWindow {
public:
    explicit OffscreenWindow(std::function<void(const Frame&)> script, std::vector<TimedKey> keys = {})
        : video_(std::filesystem::temp_directory_path()) {
        window_.open(settings_);
        auto frames = std::make_unique<ShownFrames>(std::move(script));
        shown = frames.get();
        outputs_.addRecorder(std::move(frames));
        host.emplace(window_, settings_, KeySchedule(keys), outputs_, video_);
    }

    std::string title() { return SDL_GetWindowTitle(&window_.window()); }
    SDL_Surface& surface() { return *SDL_GetWindowSurface(&window_.window()); }
    Outputs& outputs() { return outputs_; }

private:
    OffscreenDrivers drivers_;
    Window window_;
    WindowSettings settings_{.scale = 1, .mute = true};
    Outputs outputs_;
    VideoToggle video_;

public:
    ShownFrames* shown = nullptr;
    std::optional<WindowHost> host;  // last, so that it goes before the window
};

}  // namespace dv::test
