#pragma once
// A session: everything that makes a run (the seed, the start time of day, the
// machine's speed and the keys with their virtual times), and its text file (see
// docs/session.md). Playing a session again on a fresh machine gives the same
// frames and samples, bit for bit.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "session/timed_key.h"

namespace dv {

inline constexpr int session_format_version = 1;

struct Session {
    std::int64_t start_time_of_day_ns = 0;
    std::optional<std::uint32_t> seed;  // unset: the show takes it from the clock
    double speed = 1.0;
    bool loop = false;                  // the show starts again when it ends, with the next seed
    std::vector<TimedKey> keys;         // in time order
    std::optional<std::int64_t> end_ns; // the last frame the run presented, when it ended
};

// A malformed session file; the message is "FILE:LINE: what is wrong".
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's text.
std::string sessionText(const Session& session);
// Reads a session's text; `name` names it in errors. Throws SessionError.
Session parseSession(std::string_view text, const std::string& name);

// Throws SessionError naming the path when it cannot be read or is malformed.
Session readSessionFile(const std::string& path);

// The keys of `keys` that come before `time_ns`: what a run seeking to that
// time keeps (the keys at and after it are dropped; a new branch starts).
std::vector<TimedKey> keysBefore(const std::vector<TimedKey>& keys, std::int64_t time_ns);
// The keys of `keys` at and after `time_ns`.
std::vector<TimedKey> keysFrom(const std::vector<TimedKey>& keys, std::int64_t time_ns);
// The time of the first of them, if any: the first key a seek to `time_ns` drops.
std::optional<std::int64_t> firstKeyFrom(const std::vector<TimedKey>& keys, std::int64_t time_ns);

// A branch that goes on after a frame (a snapshot's last one): the keys it has
// received by then, those at or before the frame, and those still to come.
struct KeysAtFrame {
    std::vector<TimedKey> received;
    std::vector<TimedKey> to_come;
};
// Without a frame (a branch from the run's start) every key is still to come.
KeysAtFrame splitAfterFrame(const std::vector<TimedKey>& keys, std::optional<std::int64_t> last_frame_ns);

// Where two timelines of one run part: the time of the earlier of the first keys
// they do not share, or nullopt when they are the same. A frame at or after it
// differs between the two runs; one before it is the same in both.
std::optional<std::int64_t> firstDifference(const std::vector<TimedKey>& a, const std::vector<TimedKey>& b);

}  // namespace dv
