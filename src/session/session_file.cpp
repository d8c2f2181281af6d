// The session file: a header line with the format's version, then one setting or
// key a line (see docs/session.md).
#include <initializer_list>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/message_text.h"
#include "session/key_timeline.h"
#include "session/parse_number.h"
#include "session/session.h"

namespace dv {

namespace {

constexpr std::string_view header = "dangavilkiai session ";
constexpr std::int64_t ns_per_second = 1'000'000'000;

// The fraction is padded to nine digits because parseSecondsNs weighs each digit by its place: 40
// s and 50,000,000 ns gives 40.050000000, where an unpadded 40.50000000 would read back as 40.5 s.
std::string secondsText(std::int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / ns_per_second),
                  static_cast<long long>(ns % ns_per_second));
    return text;
}

// A key by its timeline name, or by its code: char:N (a character code) or
// scan:N (an extended key's scan code).
std::string keyText(const KeyEvent& key) {
    if (const std::optional<std::string> name = keyName(key)) return *name;
    // Break and Halt keys of code 0 have names and return above. A character such as 200 has none
    // and becomes char:200.
    return (key.kind == KeyKind::Extended ? "scan:" : "char:") + std::to_string(key.code);
}

// The line split at its first run of spaces.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {line, {}};
    std::string_view rest = line.substr(space);
    // When only spaces follow the word, find_first_not_of gives npos; the min holds the cut to the
    // length of rest, since removing more than that is undefined.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    return {line.substr(0, space), rest};
}

}  // namespace

// The keys must already be in time order and "end" must be the last line written, because
// parseSession refuses a key that goes back in time and any setting or key after "end".
std::string sessionText(const Session& session) {
    std::string text = std::string(header) + std::to_string(session_format_version) + "\n";
    text += "start-time " + timeOfDayText(session.start_time_of_day_ns) + "\n";
    if (session.seed) text += "seed " + std::to_string(*session.seed) + "\n";
    char speed[40];
    // Seventeen significant digits bring back exactly the same double: 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(speed, sizeof speed, "%.17g", session.speed);
    text += "speed " + std::string(speed) + "\n";
    if (session.loop) text += "loop\n";
    for (const TimedKey& key : session.keys) {
        text += "key " + secondsText(key.time_ns) + " " + keyText(key.key) + "\n";
    }
    if (session.end_ns) text += "end " + secondsText(*session.end_ns) + "\n";
    return text;
}

Session parseSession(std::string_view text, const std::string& name) {
    Session session;
    int line_number = 0;
    bool started = false;
    // Whether a start-time line was seen; the field's default of 0 is also a valid time, midnight,
    // so it can't tell.
    bool timed = false;
    // The message made from its parts in one string, and the number of lines
    // of code that make it small.
    const auto fail = [&](std::initializer_list<std::string_view> parts) -> SessionError {
        // The parts are only views, some of them of temporaries such as std::to_string's result.
        // Those live until the end of the throw expression, so the message has to be put together
        // here and not later.
        std::string message = name + ":" + std::to_string(line_number) + ": ";
        for (const std::string_view part : parts) message += part;
        return SessionError(message);
    };
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        ++line_number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The very first line must be the header: blank lines and # comments are skipped only
        // after it.
        if (!started) {
            if (!line.starts_with(header)) {
                throw fail({"not a session file (the first line is not '", header, "VERSION')"});
            }
            const auto version = parseNumber<int>(line.substr(header.size()));
            if (!version || *version < 1) throw fail({inQuotes(line), " has no version number"});
            if (*version > session_format_version) {
                throw fail({"session format version ", std::to_string(*version), " is newer than this player reads (",
                            std::to_string(session_format_version), ")"});
            }
            started = true;
            continue;
        }
        if (line.empty() || line.starts_with('#')) continue;
        // Blank lines and comments have been skipped by now, so they may follow "end"; a second
        // "end" may not.
        if (session.end_ns) throw fail({"nothing may follow 'end'"});
        const auto [word, value] = splitWord(line);
        // A start-time, seed or speed given again replaces the earlier one, and settings may stand
        // between keys.
        if (word == "start-time") {
            const auto ns = parseTimeOfDayNs(value);
            if (!ns) throw fail({"start-time ", inQuotes(value), " is not ", time_of_day_rule});
            session.start_time_of_day_ns = *ns;
            timed = true;
        } else if (word == "seed") {
            const auto seed = parseNumber<std::uint32_t>(value);
            if (!seed) {
                throw fail({"seed ", inQuotes(value), " is not a whole number from 0 to 4294967295 (", whole_number_rule,
                            ")"});
            }
            session.seed = seed;
        } else if (word == "speed") {
            const auto speed = parseSpeed(value);
            if (!speed) throw fail({"speed ", inQuotes(value), " is not ", speedRule(), " (", decimal_rule, ")"});
            session.speed = *speed;
        } else if (word == "loop") {
            if (!value.empty()) throw fail({"'loop' takes no value"});
            session.loop = true;
        } else if (word == "key" || word == "end") {
            const auto [seconds, rest] = splitWord(value);
            const auto ns = parseSecondsNs(seconds);
            if (!ns) {
                throw fail({word, " time ", inQuotes(seconds), " is not a number of seconds (", seconds_rule, ")"});
            }
            // Equal times pass, so several keys may share one time and "end" may fall on the last
            // key's. After a key at 40 s, 39.9 is refused and 40 is taken.
            const std::int64_t last = session.keys.empty() ? 0 : session.keys.back().time_ns;
            if (*ns < last) {
                throw fail({word, " at ", seconds, " s comes before the key before it"});
            }
            if (word == "end") {
                if (!rest.empty()) throw fail({"'end' takes only a time"});
                session.end_ns = *ns;
                continue;
            }
            const auto key = parseKeyName(rest);
            if (!key) throw fail({inQuotes(rest), " is not a key"});
            session.keys.push_back({*ns, *key});
        } else {
            throw fail({"unknown line ", inQuotes(line)});
        }
    }
    // Only an empty text gets here without a header, as a first line either is one or throws. No
    // line was read, so the message gives no line number.
    if (!started) throw SessionError(name + ": empty file, not a session");
    if (!timed) throw fail({"no start-time line"});
    return session;
}

Session readSessionFile(const std::string& path) {
    std::error_code error;
    // On some platforms a folder opens like a file and fails only when read, so it is told apart
    // first. With the error code the test doesn't throw: if it fails, the opening below reports
    // the trouble.
    if (std::filesystem::is_directory(path, error)) throw SessionError(path + ": is a folder, not a session file");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw SessionError(path + ": cannot read the session file: " + std::strerror(errno));
    }
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file is no read error: the insertion marks the string stream as failed, not the
    // file, and parseSession then reports the empty text.
    if (file.bad()) {
        throw SessionError(path + ": cannot read the session file: " + std::strerror(errno));
    }
    return parseSession(text.str(), path);
}

std::vector<TimedKey> keysBefore(const std::vector<TimedKey>& keys, std::int64_t time_ns) {
    std::vector<TimedKey> kept;
    for (const TimedKey& key : keys) {
        if (key.time_ns < time_ns) kept.push_back(key);
    }
    return kept;
}

std::optional<std::int64_t> firstKeyFrom(const std::vector<TimedKey>& keys, std::int64_t time_ns) {
    for (const TimedKey& key : keys) {
        // The first match in the list's order, which is the earliest time only when the keys are
        // in time order.
        if (key.time_ns >= time_ns) return key.time_ns;
    }
    return std::nullopt;
}

std::vector<TimedKey> keysFrom(const std::vector<TimedKey>& keys, std::int64_t time_ns) {
    std::vector<TimedKey> kept;
    for (const TimedKey& key : keys) {
        if (key.time_ns >= time_ns) kept.push_back(key);
    }
    return kept;
}

KeysAtFrame splitAfterFrame(const std::vector<TimedKey>& keys, std::optional<std::int64_t> last_frame_ns) {
    if (!last_frame_ns) return {{}, keys};
    // A key at the frame's own time counts as received, hence the 1 ns added to both cuts. With
    // the last frame at 40 s, keys at 12, 40 and 50 s split into 12 and 40 received and 50 to
    // come.
    return {keysBefore(keys, *last_frame_ns + 1), keysFrom(keys, *last_frame_ns + 1)};
}

std::optional<std::int64_t> firstDifference(const std::vector<TimedKey>& a, const std::vector<TimedKey>& b) {
    const auto same = [](const TimedKey& x, const TimedKey& y) {
        return x.time_ns == y.time_ns && x.key.kind == y.key.kind && x.key.code == y.key.code;
    };
    // Stops at the first unequal pair or at the end of the shorter list. If one list runs out, the
    // other's next key is the difference. Otherwise the earlier of the pair counts: 12, 40 against
    // 12, 35, 40 parts at 35. This relies on both lists being in time order.
    const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), same);
    if (in_a == a.end() && in_b == b.end()) return std::nullopt;
    if (in_a == a.end()) return in_b->time_ns;
    if (in_b == b.end()) return in_a->time_ns;
    return std::min(in_a->time_ns, in_b->time_ns);
}

}  // namespace dv
