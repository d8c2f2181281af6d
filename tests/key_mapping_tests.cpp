// The PC's keys from SDL's key events: one decision table for key-down events and
// one for text input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/sdl/key_mapping.h"

namespace {

using dv::KeyAction;
using dv::KeyKind;
using dv::PlayerKey;

// "char 13", "extended 59", "break", "halt", "player quit" or "nothing".
std::string describe(const KeyAction& action) {
    if (action.player_key) {
        switch (*action.player_key) {
            case PlayerKey::ToggleFullScreen: return "player full screen";
            case PlayerKey::Screenshot: return "player screenshot";
            case PlayerKey::ToggleRecording: return "player record";
            case PlayerKey::ToggleMute: return "player mute";
            case PlayerKey::Quit: return "player quit";
            case PlayerKey::TogglePause: return "player pause";
            case PlayerKey::SeekBack: return "player back";
            case PlayerKey::SeekOn: return "player on";
            case PlayerKey::Slower: return "player slower";
            case PlayerKey::Faster: return "player faster";
        }
    }
    if (!action.show_key) return "nothing";
    switch (action.show_key->kind) {
        case KeyKind::Character: return "char " + std::to_string(action.show_key->code);
        case KeyKind::Extended: return "extended " + std::to_string(action.show_key->code);
        case KeyKind::Break: return "break";
        case KeyKind::Halt: return "halt";
    }
    return "?";
}

struct KeyDownCase {
    SDL_Keycode key;
    Uint16 modifiers;
    bool repeat;
    const char* expected;
};

TEST(KeyMapping, KeyDownEventsFollowThePcKeyboard) {
    constexpr Uint16 none = KMOD_NONE;
    constexpr Uint16 locks = KMOD_NUM | KMOD_CAPS | KMOD_SCROLL;
    const std::vector<KeyDownCase> cases = {
        // Keys with a fixed character code, also with lock keys on and on repeat.
        {SDLK_RETURN, none, false, "char 13"},
        {SDLK_KP_ENTER, locks, false, "char 13"},
        {SDLK_ESCAPE, none, false, "char 27"},
        {SDLK_BACKSPACE, KMOD_CAPS, true, "char 8"},
        {SDLK_TAB, none, false, "char 9"},
        // Printable keys come from text input, not from here.
        {SDLK_a, none, false, "nothing"},
        {SDLK_a, KMOD_LSHIFT, false, "nothing"},
        {SDLK_SPACE, none, false, "nothing"},
        {SDLK_SLASH, KMOD_SHIFT, false, "nothing"},
        // Ctrl+letter: control codes 1-26, whichever Ctrl, with Shift or locks too.
        {SDLK_a, KMOD_LCTRL, false, "char 1"},
        {SDLK_c, KMOD_RCTRL | locks, false, "char 3"},
        {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, true, "char 26"},
        {SDLK_b, KMOD_LCTRL, false, "char 2"},
        {SDLK_p, KMOD_LCTRL, false, "char 16"},
        // With Alt too (AltGr) it is a character for text input.
        {SDLK_q, KMOD_LCTRL | KMOD_LALT, false, "nothing"},
        // Extended keys: zero and the PC scan code, whatever the modifiers.
        {SDLK_F1, none, false, "extended 59"},
        {SDLK_F5, none, false, "extended 63"},
        {SDLK_F9, KMOD_SHIFT, false, "extended 67"},
        {SDLK_F10, none, false, "extended 68"},
        {SDLK_F11, none, false, "extended 133"},
        {SDLK_F12, KMOD_LCTRL, false, "extended 134"},
        {SDLK_UP, none, true, "extended 72"},
        {SDLK_LEFT, KMOD_NUM, false, "extended 75"},
        {SDLK_RIGHT, none, false, "extended 77"},
        {SDLK_DOWN, none, false, "extended 80"},
        {SDLK_HOME, none, false, "extended 71"},
        {SDLK_END, none, false, "extended 79"},
        {SDLK_PAGEUP, none, false, "extended 73"},
        {SDLK_PAGEDOWN, none, false, "extended 81"},
        {SDLK_INSERT, none, false, "extended 82"},
        {SDLK_DELETE, none, false, "extended 83"},
        // Break and the halt, once per press.
        {SDLK_PAUSE, KMOD_LCTRL, false, "break"},
        {SDLK_PAUSE, KMOD_RCTRL | locks, false, "break"},
        {SDLK_PAUSE, none, false, "halt"},
        {SDLK_PAUSE, KMOD_NUM, false, "halt"},
        {SDLK_PAUSE, KMOD_LCTRL, true, "nothing"},
        {SDLK_NUMLOCKCLEAR, KMOD_LCTRL, false, "halt"},
        {SDLK_NUMLOCKCLEAR, KMOD_LCTRL | KMOD_NUM, false, "halt"},
        {SDLK_NUMLOCKCLEAR, none, false, "nothing"},
        // The fallbacks for keyboards without Pause and Break.
        {SDLK_b, KMOD_LCTRL | KMOD_LSHIFT, false, "break"},
        {SDLK_p, KMOD_RCTRL | KMOD_RSHIFT | KMOD_CAPS, false, "halt"},
        {SDLK_b, KMOD_LCTRL | KMOD_LSHIFT, true, "nothing"},
        // The player's own keys, once per press, never passed to the show.
        {SDLK_RETURN, KMOD_LALT, false, "player full screen"},
        {SDLK_RETURN, KMOD_RALT | locks, false, "player full screen"},
        {SDLK_RETURN, KMOD_LALT, true, "nothing"},
        {SDLK_F5, KMOD_LCTRL, false, "player screenshot"},
        {SDLK_F5, KMOD_RCTRL | KMOD_NUM, false, "player screenshot"},
        {SDLK_F5, KMOD_LCTRL, true, "nothing"},
        {SDLK_F7, KMOD_RCTRL, false, "player record"},
        {SDLK_F7, KMOD_LCTRL, true, "nothing"},
        {SDLK_F8, KMOD_LCTRL, false, "player mute"},
        {SDLK_F8, KMOD_RCTRL, true, "nothing"},
        {SDLK_F9, KMOD_LCTRL, false, "player quit"},
        {SDLK_F9, KMOD_LCTRL | KMOD_CAPS, false, "player quit"},
        // Time control: the seeks repeat while held, pause and the rate do not; the
        // same keys without Ctrl+Shift stay the show's.
        {SDLK_F6, KMOD_LCTRL, false, "player pause"},
        {SDLK_F6, KMOD_LCTRL, true, "nothing"},
        {SDLK_F6, KMOD_LCTRL | KMOD_LSHIFT, false, "extended 64"},
        {SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT, true, "player back"},
        {SDLK_RIGHT, KMOD_RCTRL | KMOD_RSHIFT | KMOD_NUM, false, "player on"},
        {SDLK_DOWN, KMOD_LCTRL | KMOD_LSHIFT, false, "player slower"},
        {SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT, false, "player faster"},
        {SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT, true, "nothing"},
        {SDLK_LEFT, KMOD_LCTRL, false, "extended 75"},
        {SDLK_RIGHT, KMOD_LSHIFT, false, "extended 77"},
        // Keys the PC would not see.
        {SDLK_LSHIFT, KMOD_LSHIFT, false, "nothing"},
        {SDLK_LCTRL, KMOD_LCTRL, false, "nothing"},
        {SDLK_CAPSLOCK, none, false, "nothing"},
        {SDLK_NUMLOCKCLEAR, KMOD_NUM, false, "nothing"},
    };
    for (const KeyDownCase& c : cases) {
        EXPECT_EQ(describe(dv::mapKeyDown(c.key, c.modifiers, c.repeat)), c.expected)
            << SDL_GetKeyName(c.key) << " modifiers 0x" << std::hex << c.modifiers
            << (c.repeat ? " repeated" : "");
    }
}

TEST(KeyMapping, TextInputGivesAsciiAndTheLithuanianLettersOfCodePage775) {
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"a", {'a'}},
        {"?", {'?'}},
        {" ", {' '}},
        {"~", {'~'}},
        {"Ab1", {'A', 'b', '1'}},
        {"\xc4\x85", {0xD0}},           // ą
        {"\xc5\xbd", {0xCF}},           // Ž
        {"\xc3\xa9", {}},               // é: no key on a Lithuanian PC
        {"\xe2\x82\xac", {}},           // €
        {"\xf0\x9f\x98\x80", {}},       // an emoji
        {"\xc4", {}},                   // a cut-off sequence
        {"\x7f", {}},                   // delete is no printable character
        {"x\xc5\xa1y", {'x', 0xD5, 'y'}},  // xšy
    };
    for (const auto& [text, expected] : cases) {
        std::vector<int> codes;
        for (const dv::KeyEvent& key : dv::mapTextInput(text)) {
            EXPECT_EQ(key.kind, KeyKind::Character);
            codes.push_back(key.code);
        }
        EXPECT_EQ(codes, expected) << '"' << text << '"';
    }
}

}  // namespace
