/*
 * Builds the whole line before writing it with a single call, the message passed through
 * messageText.
 */
#include "cli/error_line.h"

#include <cstdio>
#include <string>

#include "platform/message_text.h"

namespace dv {

void printError(std::string_view message) {
    std::string line = "dangavilkiai: ";
    line += messageText(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace dv
