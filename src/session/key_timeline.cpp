/*
 * Turns the written form of keys into key events and back, and builds a run's key list in time
 * order from a comma-separated spec. parseKeyTimeline cuts the spec into items, hands the part
 * before an item's first colon to parseSecondsNs and the rest to parseKeyName, and throws at the
 * first item that either refuses. parseKeyName and keyName share one table of names, so that a
 * name keyName gives reads back as the same key.
 */
#include "session/key_timeline.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "platform/message_text.h"

namespace dv {

namespace {

struct NamedKey {
    std::string_view name;
    KeyEvent key;
};

constexpr KeyEvent character(char code) {
    return {KeyKind::Character, static_cast<std::uint8_t>(code)};
}
constexpr KeyEvent extended(std::uint8_t scan_code) { return {KeyKind::Extended, scan_code}; }

// The order matters to keyName, which gives the first match: a Halt key is written as
// ctrl+numlock, while pause is only read. Names stand in lower case, since parseKeyName lowers its
// text before it compares.
constexpr std::array named_keys = {
    NamedKey{"space", character(' ')},     NamedKey{"enter", character(13)},
    NamedKey{"esc", character(27)},        NamedKey{"tab", character(9)},
    NamedKey{"backspace", character(8)},   NamedKey{"comma", character(',')},
    NamedKey{"colon", character(':')},     NamedKey{"f1", extended(59)},
    NamedKey{"f2", extended(60)},          NamedKey{"f3", extended(61)},
    NamedKey{"f4", extended(62)},          NamedKey{"f5", extended(63)},
    NamedKey{"f6", extended(64)},          NamedKey{"f7", extended(65)},
    NamedKey{"f8", extended(66)},          NamedKey{"f9", extended(67)},
    NamedKey{"f10", extended(68)},         NamedKey{"f11", extended(133)},
    NamedKey{"f12", extended(134)},        NamedKey{"up", extended(72)},
    NamedKey{"down", extended(80)},        NamedKey{"left", extended(75)},
    NamedKey{"right", extended(77)},       NamedKey{"home", extended(71)},
    NamedKey{"end", extended(79)},         NamedKey{"pgup", extended(73)},
    NamedKey{"pgdn", extended(81)},        NamedKey{"ins", extended(82)},
    NamedKey{"del", extended(83)},         NamedKey{"ctrl+break", {KeyKind::Break, 0}},
    NamedKey{"ctrl+numlock", {KeyKind::Halt, 0}}, NamedKey{"pause", {KeyKind::Halt, 0}},
};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr std::int64_t closing_title_ns = 5'100'000'000;

}  // namespace

std::optional<std::int64_t> expectedRunNs(const std::vector<TimedKey>& keys) {
    if (keys.empty()) return std::nullopt;
    // The last key is the latest only when the list is in time order, as parseKeyTimeline returns
    // it. The reference timeline ends at 50 s and so gives 55.1 s.
    return keys.back().time_ns + closing_title_ns;
}

std::optional<KeyEvent> parseKeyName(std::string_view name) {
    // A key by its code: char:N (a character code) or scan:N (an extended key's
    // scan code), for the keys without a name.
    for (const auto& [prefix, kind] : {std::pair{std::string_view("char:"), KeyKind::Character},
                                       std::pair{std::string_view("scan:"), KeyKind::Extended}}) {
        if (!name.starts_with(prefix)) continue;
        const auto code = parseNumber<unsigned>(name.substr(prefix.size()));
        // A prefix settles the matter: char:300 or a bare char: is refused here and not tried as a
        // name.
        if (!code || *code > 255) return std::nullopt;
        return KeyEvent{kind, static_cast<std::uint8_t>(*code)};
    }
    // This comes before the lowering, so that A and a stay two keys, while F1 and f1 name the same
    // one.
    if (name.size() == 1 && name[0] >= ' ' && name[0] <= '~') return character(name[0]);
    const std::string lower = lowered(name);
    for (const NamedKey& named : named_keys) {
        if (named.name == lower) return named.key;
    }
    // Ctrl with a letter gives the control codes 1 to 26.
    if (lower.size() == 6 && lower.starts_with("ctrl+") && lower[5] >= 'a' && lower[5] <= 'z') {
        return character(static_cast<char>(lower[5] - 'a' + 1));
    }
    return std::nullopt;
}

std::optional<std::string> keyName(const KeyEvent& key) {
    // Space is left to the table: a bare one would be lost among the spaces that part the words of
    // a session file's line.
    if (key.kind == KeyKind::Character && key.code > ' ' && key.code <= '~') {
        return std::string(1, static_cast<char>(key.code));
    }
    for (const NamedKey& named : named_keys) {
        if (named.key.kind == key.kind && named.key.code == key.code) return std::string(named.name);
    }
    // The table goes first, so codes 8, 9 and 13 come out as backspace, tab and enter and not as
    // ctrl+h, ctrl+i and ctrl+m. Code 3 has no name there and gives ctrl+c.
    if (key.kind == KeyKind::Character && key.code >= 1 && key.code <= 26) {
        return "ctrl+" + std::string(1, static_cast<char>('a' + key.code - 1));
    }
    return std::nullopt;
}

std::vector<TimedKey> parseKeyTimeline(std::string_view spec) {
    std::vector<TimedKey> keys;
    if (spec.empty()) return keys;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = spec.find(',', start);
        // For the last item comma is npos, and substr cuts the oversized length down to the end of
        // the spec. A comma at the very end leaves an empty item, which has no colon and throws.
        const std::string_view item = spec.substr(start, comma - start);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            throw KeyTimelineError("key timeline item " + inQuotes(item) + " is not SECONDS:KEY");
        }
        const std::optional<std::int64_t> time_ns = parseSecondsNs(item.substr(0, colon));
        if (!time_ns) {
            throw KeyTimelineError("key timeline item " + inQuotes(item) + ": " +
                                   inQuotes(item.substr(0, colon)) + " is not a number of seconds (" +
                                   seconds_rule + ")");
        }
        const std::optional<KeyEvent> key = parseKeyName(item.substr(colon + 1));
        if (!key) {
            throw KeyTimelineError("key timeline item " + inQuotes(item) + ": " +
                                   inQuotes(item.substr(colon + 1)) + " is not a key");
        }
        keys.push_back({*time_ns, *key});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Items may be given in any order: 5:a,2:b gives b, then a.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TimedKey& a, const TimedKey& b) { return a.time_ns < b.time_ns; });
    return keys;
}

}  // namespace dv
