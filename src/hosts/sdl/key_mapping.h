#pragma once
// The PC's keyboard from SDL's key events, as a pure function so that the whole
// table can be tested without a window. Key-down events give the keys without a
// character (Enter, Esc, control codes, extended keys, Break, the halt) and the
// player's own keys; text-input events give the printable characters.
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_event.h"

namespace dv {

// Keys the player handles itself and never passes to the show.
enum class PlayerKey {
    ToggleFullScreen,
    Screenshot,
    ToggleRecording,
    ToggleMute,   // Ctrl+F8
    Quit,
    TogglePause,  // Ctrl+F6
    SeekBack,     // Ctrl+Shift+Left: 5 s back, or one frame while paused
    SeekOn,       // Ctrl+Shift+Right: 5 s on, or one frame while paused
    Slower,       // Ctrl+Shift+Down: half the playback rate
    Faster,       // Ctrl+Shift+Up: twice the playback rate
};

// What one key-down event means: a key for the show, a key for the player, or
// nothing (printable keys arrive again as text input and are taken from there).
struct KeyAction {
    std::optional<KeyEvent> show_key;
    std::optional<PlayerKey> player_key;
};

// `modifiers` is SDL's modifier state; the lock keys' states in it are ignored.
// `repeat` is SDL's auto-repeat flag: repeated keys reach the show as the PC's
// typematic repeat did, but Break, the halt and the player's keys act once per
// press, except the seeks, which repeat while held.
KeyAction mapKeyDown(SDL_Keycode key, Uint16 modifiers, bool repeat);

// The characters of one text-input event (UTF-8): ASCII as it is, the Lithuanian
// letters in code page 775; other characters have no PC key and are dropped.
std::vector<KeyEvent> mapTextInput(std::string_view utf8);

}  // namespace dv
