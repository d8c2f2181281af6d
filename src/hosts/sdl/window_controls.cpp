/*
 * Turns SDL events into keys for the show's machine, actions of the player and moves on the seek
 * bar. takeEvents drains the queue through takeEvent, which hands the player's chords to act and
 * left clicks to takeClick, whose presses on the bar end in act or seekToBar. The pointer position
 * that hover keeps is read later by bar, which joins it with the time control's state for show to
 * paint. Quitting leaves through a thrown HostQuit, so events still queued at that moment are not
 * taken. Previews need playAhead to have been called first.
 */
#include "hosts/sdl/window_controls.h"

#include <cstdio>
#include <string>

#include "hosts/sdl/full_screen.h"

namespace dv {

namespace {

void report(const std::string& message) { std::fprintf(stderr, "dangavilkiai: %s\n", message.c_str()); }

std::string absolutePath(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).string();
}

Overlay::Clock::time_point now() { return Overlay::Clock::now(); }

}  // namespace

SeekBarState seekBarState(const TimeControl& control, std::int64_t position_ns) {
    SeekBarState bar;
    bar.position_ns = position_ns;
    bar.length_ns = control.lengthNs();
    bar.marks_ns = control.sceneMarks();
    bar.paused = control.paused();
    bar.rate = control.rate();
    bar.seeking_to_ns = control.seekingTo();
    return bar;
}

bool WindowControls::barShown() const {
    return control_.paused() || control_.seekingTo() || picture_.overlay().barShown(now());
}

SeekBarState WindowControls::bar(std::int64_t position_ns) const {
    SeekBarState bar = seekBarState(control_, position_ns);
    if (barShown()) {
        bar.hover_x = hover_x_;
        // Points into preview_, so the returned state must not be used after this object is gone.
        bar.preview = preview_ ? &*preview_ : nullptr;
    }
    return bar;
}

void WindowControls::show(const Frame& frame) {
    picture_.show(frame, bar(frame.time_ns), control_.paused() || control_.seekingTo());
}

bool WindowControls::takePreview() {
    if (!ahead_) return false;
    std::optional<Preview> made = ahead_->takePreview();
    if (!made) return false;
    // Kept even when the pointer is off the track, but only a pointer on the track makes the
    // result true.
    preview_ = std::move(made);
    return hover_x_.has_value();
}

void WindowControls::hover(int x, int y) {
    const SDL_Point size = picture_.size();
    const SeekBarLayout layout = seekBarLayout(size.x, size.y);
    const SDL_Point at{x, y};
    // The track's right edge counts as part of it, since trackTimeNs maps that x to the run's end.
    if (!ahead_ || size.x == 0 || !SDL_PointInRect(&at, &layout.bar) || x < layout.track.x ||
        x > layout.track.x + layout.track.w) {
        hover_x_.reset();
        return;
    }
    hover_x_ = x;
    const std::int64_t time_ns = trackTimeNs(layout, x, control_.lengthNs());
    // Motion that stays on one time asks once; as the run grows, the same x stands for a later
    // time and is asked for again.
    if (asked_ns_ == time_ns) return;
    asked_ns_ = time_ns;
    ahead_->askPreview(time_ns);
}

void WindowControls::takeEvents(const Frame& frame, MachinePort& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) takeEvent(event, frame, machine);
}

void WindowControls::takeEvent(const SDL_Event& event, const Frame& frame, MachinePort& machine) {
    const bool seeking = control_.seekingTo().has_value();
    switch (event.type) {
        case SDL_QUIT: throw HostQuit{};
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) hover_x_.reset();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                picture_.invalidate();
                // In play nothing is painted here. During a seek `frame` is not what the window
                // shows, so the picture last shown is painted again.
                if (!seeking) {
                    if (control_.paused()) show(frame);
                } else if (picture_.shown().attributes) {
                    show(picture_.shown());
                }
            }
            break;
        case SDL_KEYDOWN: {
            const KeyAction action =
                mapKeyDown(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
            // A seek holds back only the show's key; the player's chords still act, so pausing and
            // quitting work during it.
            if (action.show_key && !seeking) machine.pressKey(*action.show_key);
            if (action.player_key) act(*action.player_key, frame, machine);
            break;
        }
        case SDL_TEXTINPUT:
            if (seeking) break;
            for (const KeyEvent& key : mapTextInput(event.text.text)) machine.pressKey(key);
            break;
        case SDL_MOUSEMOTION:
            // The window appearing under the pointer reports a motion too: the
            // bar shows only once the pointer has moved over it.
            if (pointer_ && (pointer_->x != event.motion.x || pointer_->y != event.motion.y)) {
                picture_.overlay().showBar(now());
            }
            pointer_ = SDL_Point{event.motion.x, event.motion.y};
            hover(event.motion.x, event.motion.y);
            if (dragging_) seekToBar(event.motion.x);
            break;
        case SDL_MOUSEBUTTONDOWN: takeClick(event.button, frame, machine); break;
        case SDL_MOUSEBUTTONUP:
            // The release of whichever button ends the drag and lets the bar time out again.
            dragging_ = false;
            picture_.overlay().holdBar(false);
            break;
        default: break;
    }
}

void WindowControls::takeClick(const SDL_MouseButtonEvent& click, const Frame& frame, MachinePort& machine) {
    if (click.button != SDL_BUTTON_LEFT) return;
    // A click while the bar is hidden only brings it up; seeking takes another click once it
    // shows.
    if (!barShown()) {
        picture_.overlay().showBar(now());
        return;
    }
    const SDL_Point size = picture_.size();
    const SeekBarLayout layout = seekBarLayout(size.x, size.y);
    const SDL_Point at{click.x, click.y};
    if (!SDL_PointInRect(&at, &layout.bar)) return;
    // The button is tested first because the rest of the bar seeks: a click on the time text goes
    // to the run's end, one in the gap before the track to 0.
    if (SDL_PointInRect(&at, &layout.button)) {
        act(PlayerKey::TogglePause, frame, machine);
        return;
    }
    dragging_ = true;
    picture_.overlay().holdBar(true);
    seekToBar(click.x);
}

void WindowControls::seekToBar(int x) {
    const SDL_Point size = picture_.size();
    if (size.x == 0) return;
    control_.seekTo(trackTimeNs(seekBarLayout(size.x, size.y), x, control_.lengthNs()));
}

void WindowControls::act(PlayerKey key, const Frame& frame, const MachinePort& machine) {
    switch (key) {
        case PlayerKey::ToggleFullScreen: {
            // SDL's desktop full-screen flag contains this bit too, so either kind of full screen
            // counts.
            const bool full = (SDL_GetWindowFlags(&window_) & SDL_WINDOW_FULLSCREEN) != 0;
            setFullScreen(window_, !full, windowed_);
            picture_.invalidate();
            break;
        }
        case PlayerKey::Screenshot: saveScreenshot(); break;
        case PlayerKey::ToggleRecording: toggleRecording(); break;
        case PlayerKey::ToggleMute:
            if (const std::string said = sound_.toggleMute(machine, frame.time_ns); !said.empty()) {
                picture_.overlay().showMessage(said, now());
            }
            break;
        case PlayerKey::Quit: throw HostQuit{};
        case PlayerKey::TogglePause:
            control_.togglePause(frame);
            picture_.overlay().showBar(now());
            break;
        case PlayerKey::SeekBack:
            control_.stepBack(frame);
            picture_.overlay().showBar(now());
            break;
        case PlayerKey::SeekOn:
            control_.stepOn(frame);
            picture_.overlay().showBar(now());
            break;
        case PlayerKey::Slower:
        case PlayerKey::Faster: {
            // When the call returns false the rate stands, so there is no message and
            // rate_changed_ is left alone.
            if (!(key == PlayerKey::Slower ? control_.slower() : control_.faster())) break;
            const double rate = control_.rate();
            char text[32];
            // At 0.5 the message reads "rate 0.5x (no sound)", at 1 just "rate 1x".
            std::snprintf(text, sizeof text, "rate %gx%s", rate, rate == 1.0 ? "" : " (no sound)");
            picture_.overlay().showMessage(text, now());
            // Stays set until takeRateChange reads and clears it, so several changes between two
            // reads count as one.
            rate_changed_ = true;
            break;
        }
    }
}

void WindowControls::toggleRecording() {
    try {
        // Read before toggle(), which switches the state; read afterwards, it would swap the two
        // messages.
        const bool stopping = video_.recording();
        const std::string path = absolutePath(video_.toggle());
        const std::string message = stopping ? "recorded " + path : "recording to " + path + " (Ctrl+F7 stops)";
        report(message);
        picture_.overlay().showMessage(message, now());
    } catch (const RecordError& error) {
        report(error.what());
        picture_.overlay().showMessage(error.what(), now());
    }
}

void WindowControls::saveScreenshot() {
    // Works on what the window last showed, not on the frame being played, as the two differ
    // during a seek. With no attributes there is no picture to save.
    if (!picture_.shown().attributes) return;
    try {
        const std::filesystem::path path = saveNumberedScreenshot(picture_.shown(), output_folder_);
        picture_.overlay().showMessage("saved " + path.string(), now());
    } catch (const RecordError& error) {
        picture_.overlay().showMessage(std::string("no screenshot: ") + error.what(), now());
    }
}

}  // namespace dv
