#pragma once
// Text from outside (an option's value, a line of a file, a path) inside a
// one-line message: control characters escaped (\n, \t, \r, \0, \xNN) so that
// the message stays one line whole, and text beyond `limit` bytes cut with "...".
#include <cstddef>
#include <string>
#include <string_view>

namespace dv {

std::string messageText(std::string_view text, std::size_t limit = 400);

// `text` in single quotes, as messageText with a shorter limit: what a message
// quotes of what it refuses.
std::string inQuotes(std::string_view text);

}  // namespace dv
