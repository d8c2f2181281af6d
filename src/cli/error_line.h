#pragma once
// The player's one shape of message on stderr: "dangavilkiai: [FILE:LINE: ]what
// is wrong", one line whatever the message holds (see platform/message_text.h).
#include <string_view>

namespace dv {

void printError(std::string_view message);

}  // namespace dv
