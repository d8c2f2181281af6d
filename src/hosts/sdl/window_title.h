#pragma once
// The window's title: the player's name and what holds the show or changes how
// it plays, e.g. "dangavilkiai [paused] [2x] [rec]".
#include <SDL.h>

#include <optional>
#include <string>

namespace dv {

struct TitleState {
    bool paused = false;
    bool halted = false;
    bool stopped = false;    // the stop screen waits for a key
    bool seeking = false;    // a seek plays unseen
    double rate = 1.0;
    bool recording = false;
    bool operator==(const TitleState&) const = default;
};

std::string windowTitle(const TitleState& state);

// Sets the title when what it says changes.
class WindowTitle {
public:
    void show(SDL_Window& window, const TitleState& state);

private:
    std::optional<TitleState> shown_;
};

}  // namespace dv
