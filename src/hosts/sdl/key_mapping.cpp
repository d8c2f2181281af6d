#include "hosts/sdl/key_mapping.h"

#include <array>
#include <cstdint>
#include <utility>

namespace dv {

namespace {

constexpr KeyEvent character(std::uint8_t code) { return {KeyKind::Character, code}; }
constexpr KeyEvent extended(std::uint8_t scan_code) { return {KeyKind::Extended, scan_code}; }

// Keys without a character: the PC delivers a zero and then the key's scan code.
constexpr std::array<std::pair<SDL_Keycode, std::uint8_t>, 22> extended_keys{{
    {SDLK_F1, 59},  {SDLK_F2, 60},   {SDLK_F3, 61},     {SDLK_F4, 62},       {SDLK_F5, 63},
    {SDLK_F6, 64},  {SDLK_F7, 65},   {SDLK_F8, 66},     {SDLK_F9, 67},       {SDLK_F10, 68},
    {SDLK_F11, 133}, {SDLK_F12, 134}, {SDLK_UP, 72},    {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},
    {SDLK_DOWN, 80}, {SDLK_HOME, 71}, {SDLK_END, 79},   {SDLK_PAGEUP, 73},   {SDLK_PAGEDOWN, 81},
    {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
}};

// The Lithuanian letters in code page 775, the code page of a Lithuanian PC, so
// that the letter keys of a Lithuanian layout reach the show as keys.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 18> lithuanian_letters{{
    {U'ą', 0xD0}, {U'Ą', 0xB5}, {U'č', 0xD1}, {U'Č', 0xB6}, {U'ę', 0xD2}, {U'Ę', 0xB7},
    {U'ė', 0xD3}, {U'Ė', 0xB8}, {U'į', 0xD4}, {U'Į', 0xBD}, {U'š', 0xD5}, {U'Š', 0xBE},
    {U'ų', 0xD6}, {U'Ų', 0xC6}, {U'ū', 0xD7}, {U'Ū', 0xC7}, {U'ž', 0xD8}, {U'Ž', 0xCF},
}};

// The fallbacks for keyboards without Pause and Break (laptops, Macs): Ctrl+Shift+B
// for Break and Ctrl+Shift+P for the halt. Ctrl+B and Ctrl+P without Shift still
// give the show their control codes 2 and 16.
constexpr SDL_Keycode break_fallback = SDLK_b;
constexpr SDL_Keycode halt_fallback = SDLK_p;

KeyAction show(KeyEvent key) { return {key, std::nullopt}; }
KeyAction player(PlayerKey key) { return {std::nullopt, key}; }

// Decodes one UTF-8 sequence at `at`, advancing it; malformed bytes give U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    int following = 0;
    char32_t code = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        following = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        following = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        following = 3;
        code = lead & 0x07;
    } else {
        return U'\uFFFD';
    }
    for (int i = 0; i < following; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            return U'\uFFFD';
        }
        code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return code;
}

}  // namespace

KeyAction mapKeyDown(SDL_Keycode key, Uint16 modifiers, bool repeat) {
    const Uint16 held = modifiers & ~(KMOD_NUM | KMOD_CAPS | KMOD_SCROLL);
    const bool ctrl = (held & KMOD_CTRL) != 0;
    const bool alt = (held & KMOD_ALT) != 0;
    const bool shift = (held & KMOD_SHIFT) != 0;

    // The player's keys and the stop keys act once per press, never on auto-repeat.
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
        return repeat ? KeyAction{} : player(PlayerKey::ToggleFullScreen);
    }
    if (ctrl && !alt && key == SDLK_F5) return repeat ? KeyAction{} : player(PlayerKey::Screenshot);
    if (ctrl && !alt && key == SDLK_F7) return repeat ? KeyAction{} : player(PlayerKey::ToggleRecording);
    if (ctrl && !alt && key == SDLK_F8) return repeat ? KeyAction{} : player(PlayerKey::ToggleMute);
    if (ctrl && !alt && key == SDLK_F9) return repeat ? KeyAction{} : player(PlayerKey::Quit);
    if (ctrl && !alt && !shift && key == SDLK_F6) {
        return repeat ? KeyAction{} : player(PlayerKey::TogglePause);
    }
    if (ctrl && shift && !alt) {
        switch (key) {
            case SDLK_LEFT: return player(PlayerKey::SeekBack);
            case SDLK_RIGHT: return player(PlayerKey::SeekOn);
            case SDLK_DOWN: return repeat ? KeyAction{} : player(PlayerKey::Slower);
            case SDLK_UP: return repeat ? KeyAction{} : player(PlayerKey::Faster);
            default: break;
        }
    }
    if (key == SDLK_PAUSE) {
        if (repeat) return {};
        return show({ctrl ? KeyKind::Break : KeyKind::Halt, 0});
    }
    if (key == SDLK_NUMLOCKCLEAR && ctrl) return repeat ? KeyAction{} : show({KeyKind::Halt, 0});
    if (ctrl && shift && !alt && (key == break_fallback || key == halt_fallback)) {
        if (repeat) return {};
        return show({key == break_fallback ? KeyKind::Break : KeyKind::Halt, 0});
    }

    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return show(character(13));
        case SDLK_ESCAPE: return show(character(27));
        case SDLK_BACKSPACE: return show(character(8));
        case SDLK_TAB: return show(character(9));
        default: break;
    }
    // Ctrl+letter gives the control codes 1-26; SDL sends no text for them.
    // With Alt held too (AltGr on some layouts) the key is a character and comes as text.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        return show(character(static_cast<std::uint8_t>(key - SDLK_a + 1)));
    }
    for (const auto& [sdl_key, scan_code] : extended_keys) {
        if (key == sdl_key) return show(extended(scan_code));
    }
    return {};
}

std::vector<KeyEvent> mapTextInput(std::string_view utf8) {
    std::vector<KeyEvent> keys;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char32_t code = nextCodePoint(utf8, at);
        if (code >= 0x20 && code < 0x7F) {
            keys.push_back(character(static_cast<std::uint8_t>(code)));
            continue;
        }
        for (const auto& [letter, code_page_775] : lithuanian_letters) {
            if (code == letter) keys.push_back(character(code_page_775));
        }
    }
    return keys;
}

}  // namespace dv
