/*
 * Makes outside text fit for a one-line message by shortening it first and then escaping its
 * control characters.
 */
#include "platform/message_text.h"

#include <cstdio>

namespace dv {

std::string messageText(std::string_view text, std::size_t limit) {
    bool cut = false;
    // With a limit of 2, "a" and a two-byte character are cut to "a" alone.
    if (text.size() > limit) {
        // Not inside a UTF-8 sequence: back to the byte that starts one.
        std::size_t end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut = true;
    }
    std::string out;
    out.reserve(text.size() + 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\0') {
            out += "\\0";
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    // Escapes and dots come on top of the limit.
    if (cut) out += "...";
    return out;
}

std::string inQuotes(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += messageText(text, 200);
    quoted += '\'';
    return quoted;
}

}  // namespace dv
