#pragma once
// What the window draws over the painted picture, on the window's surface only
// (never into the show's frame, a recording or a screenshot): the seek bar while
// the mouse moves, and a line of text for a moment (a file saved, the rate).
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/preview.h"

namespace dv {

// What the seek bar shows.
struct SeekBarState {
    std::int64_t position_ns = 0;         // the frame shown, or the frame a seek has reached
    std::int64_t length_ns = 0;           // the run so far
    std::vector<std::int64_t> marks_ns;   // where the scenes start
    bool paused = false;                  // the time then shows hundredths, to tell each frame
    double rate = 1.0;
    std::optional<std::int64_t> seeking_to_ns;  // a seek played unseen: the bar fills toward it
    std::optional<int> hover_x;           // the pointer over the track: its time's preview shows above
    const Preview* preview = nullptr;     // the latest made for it
};

// The seek bar's time, e.g. "1:02.5", "0:02.03" with `hundredths`.
std::string clockText(std::int64_t ns, bool hundredths);
// Its text: the time and the run's length, or the target while seeking, and the rate.
std::string seekBarText(const SeekBarState& bar);

// Where the bar stands in a surface of the given size.
struct SeekBarLayout {
    SDL_Rect bar;     // the whole bar
    SDL_Rect button;  // play / pause at its left end
    SDL_Rect track;   // the run's time, left to right
};
SeekBarLayout seekBarLayout(int surface_width, int surface_height);

// The virtual time under x on the track of a bar of `length_ns`.
std::int64_t trackTimeNs(const SeekBarLayout& layout, int x, std::int64_t length_ns);

class Overlay {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds bar_lasts{2000};
    static constexpr std::chrono::milliseconds message_lasts{2500};

    // The mouse moved: the bar shows for a while.
    void showBar(Clock::time_point now) { bar_until_ = now + bar_lasts; }
    void holdBar(bool held) { bar_held_ = held; }
    void showMessage(std::string text, Clock::time_point now) {
        message_ = std::move(text);
        message_until_ = now + message_lasts;
    }

    bool barShown(Clock::time_point now) const { return bar_held_ || now < bar_until_; }
    bool shown(Clock::time_point now) const { return barShown(now) || now < message_until_; }

    // Draws what shows at `now` on a 32-bit surface; `pinned`: the bar shows in
    // any case (paused, seeking).
    void draw(SDL_Surface& surface, const SeekBarState& bar, bool pinned, Clock::time_point now) const;

private:
    Clock::time_point bar_until_{};
    bool bar_held_ = false;
    std::string message_;
    Clock::time_point message_until_{};
};

}  // namespace dv
