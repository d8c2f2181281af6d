#pragma once
// Key timelines as the command line gives them: comma-separated SECONDS:KEY items,
// KEY one printable character, a name (space, enter, f1, up, ctrl+c, ctrl+break,
// pause, ...) or a code (char:N, scan:N). The command line's --keys, the page's
// address and session files read keys alike.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "session/parse_number.h"
#include "session/timed_key.h"

namespace dv {

// The key timeline of a run that is given none: the reference run.
inline constexpr const char* reference_key_timeline = "12:space,40:space,50:space";

// How long a headless run on `keys` should take: the last key ends the line rain
// on the built-in timeline, and the closing title then takes about 5 s (its two
// pauses). Unknown without keys.
std::optional<std::int64_t> expectedRunNs(const std::vector<TimedKey>& keys);

class KeyTimelineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The timeline in time order (keys given at the same time keep their order).
// Throws KeyTimelineError naming the item that is wrong.
std::vector<TimedKey> parseKeyTimeline(std::string_view spec);

// The key a KEY of a timeline names (char:N and scan:N with N from 0 to 255), or
// nullopt.
std::optional<KeyEvent> parseKeyName(std::string_view name);

// The name a timeline gives `key` (the printable characters but space as they
// are), or nullopt for a key without one.
std::optional<std::string> keyName(const KeyEvent& key);

}  // namespace dv
