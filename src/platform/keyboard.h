#pragma once
// The PC keyboard's type-ahead buffer: 15 keys, further keys dropped until the show
// reads some, and the text readKey makes of a key.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/key_event.h"

namespace dv {

class Keyboard {
public:
    static constexpr std::size_t capacity = 15;

    // Adds a Character or Extended key; false when the buffer was full and the key
    // was dropped.
    bool push(const KeyEvent& key);
    std::optional<KeyEvent> take() {
        if (count_ == 0) return std::nullopt;
        const KeyEvent key = keys_[head_];
        head_ = (head_ + 1) % capacity;
        --count_;
        return key;
    }
    void clear() { count_ = 0; }
    std::size_t size() const { return count_; }

private:
    std::array<KeyEvent, capacity> keys_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// One character for an ordinary key; a zero character and the scan code for an
// extended key.
std::string keyText(const KeyEvent& key);

}  // namespace dv
