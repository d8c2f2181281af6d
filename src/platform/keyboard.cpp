/*
 * Appends keys to a fixed ring, refusing them when full, and spells keys as text.
 */
#include "platform/keyboard.h"

namespace dv {

bool Keyboard::push(const KeyEvent& key) {
    if (count_ == capacity) return false;
    keys_[(head_ + count_) % capacity] = key;
    ++count_;
    return true;
}

std::string keyText(const KeyEvent& key) {
    const char code = static_cast<char>(key.code);
    // The leading NUL tells Up (scan code 72) from the letter H, also 72.
    if (key.kind == KeyKind::Extended) return std::string{'\0', code};
    return std::string(1, code);
}

}  // namespace dv
