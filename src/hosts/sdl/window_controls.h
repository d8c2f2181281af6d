#pragma once
// The window's events and the player's chords: the show's keys to the machine,
// closing the window and Ctrl+F9 (HostQuit), Alt+Enter, Ctrl+F5, Ctrl+F7,
// Ctrl+F8, and time control (Ctrl+F6, the seeks and frame steps, the rate, the
// seek bar under the mouse), each press on its own.
#include <SDL.h>

#include <filesystem>
#include <optional>

#include "capture/capture.h"
#include "hosts/sdl/key_mapping.h"
#include "hosts/sdl/window_picture.h"
#include "hosts/sdl/window_sound.h"
#include "platform/preview.h"
#include "session/time_control.h"

namespace dv {

// The seek bar for the time control at a frame's time.
SeekBarState seekBarState(const TimeControl& control, std::int64_t position_ns);

class WindowControls {
public:
    WindowControls(SDL_Window& window, TimeControl& control, WindowPicture& picture, WindowSound& sound,
                   VideoToggle& video, std::filesystem::path output_folder, SDL_Rect windowed = {})
        : window_(window),
          control_(control),
          picture_(picture),
          sound_(sound),
          video_(video),
          output_folder_(std::move(output_folder)),
          windowed_(windowed) {}

    // Takes in every event waiting, at `frame`. While a seek plays unseen, the
    // show's keys are dropped: the frame they would land in is not shown.
    void takeEvents(const Frame& frame, MachinePort& machine);
    void takeEvent(const SDL_Event& event, const Frame& frame, MachinePort& machine);
    // Whether the rate changed since the last call.
    bool takeRateChange() { return std::exchange(rate_changed_, false); }
    // Whether the seek bar shows (it stays while paused or seeking).
    bool barShown() const;
    // Paints the frame with the seek bar as it stands.
    void show(const Frame& frame);
    // The seek bar as it stands at `position_ns`, with the preview under the pointer.
    SeekBarState bar(std::int64_t position_ns) const;

    // Where the previews of the times under the pointer on the seek bar come from.
    void playAhead(PlayAhead& ahead) { ahead_ = &ahead; }
    // Picks up a preview made since; true when there is a new one to show.
    bool takePreview();

private:
    void takeClick(const SDL_MouseButtonEvent& click, const Frame& frame, MachinePort& machine);
    void seekToBar(int x);
    // The pointer at (x, y): over the track, the preview of the time under it is asked for.
    void hover(int x, int y);
    void act(PlayerKey key, const Frame& frame, const MachinePort& machine);
    void toggleRecording();
    void saveScreenshot();

    SDL_Window& window_;
    TimeControl& control_;
    WindowPicture& picture_;
    WindowSound& sound_;
    VideoToggle& video_;
    std::filesystem::path output_folder_;
    SDL_Rect windowed_;                 // where the window stands out of full screen
    bool dragging_ = false;
    std::optional<SDL_Point> pointer_;  // where the mouse was last seen
    bool rate_changed_ = false;
    PlayAhead* ahead_ = nullptr;
    std::optional<int> hover_x_;             // the pointer over the track
    std::optional<std::int64_t> asked_ns_;   // the preview asked for last
    std::optional<Preview> preview_;
};

}  // namespace dv
