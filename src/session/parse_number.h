#pragma once
// Numbers in the texts the player reads (options, the config file, session
// files): the whole text must be the number.
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace dv {

// The number all of `text` spells in from_chars's form (no space, no '+', no
// sign for an unsigned type); none for any other text or a number beyond the
// type's range.
template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace dv
