// Turns a text by one character, for the night scene's swinging warning.
#include <algorithm>

#include "night/night_scene.h"
#include "platform/fault.h"

namespace dv {

void rotateText(std::string& text, const std::int16_t& direction) {
    // Taking a character from an empty text is a bad argument to the string
    // functions the turn is made of.
    if (text.empty()) throw PlatformFault(fault::illegal_function_call);
    if (direction == 1) {
        // The first character moves to the end: on screen, one column to the left.
        std::rotate(text.begin(), text.begin() + 1, text.end());
    } else {
        // Any other direction moves the last character to the front.
        std::rotate(text.rbegin(), text.rbegin() + 1, text.rend());
    }
}

}  // namespace dv
