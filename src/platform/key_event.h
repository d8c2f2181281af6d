#pragma once
// A key as the PC's keyboard delivered it to the machine.
#include <cstdint>

namespace dv {

enum class KeyKind {
    Character,  // an ordinary key: `code` is its character code (Enter 13, Esc 27, ...)
    Extended,   // a key without a character: `code` is its PC scan code (F1 59, Up 72, ...)
    Break,      // Ctrl+Break: stops the show before its next operation
    Halt,       // Ctrl+NumLock or Pause: holds the show until the next key
};

struct KeyEvent {
    KeyKind kind = KeyKind::Character;
    std::uint8_t code = 0;
};

}  // namespace dv
