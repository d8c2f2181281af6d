#pragma once
// One fuzz input: the bytes are read as a replay script and run on a fresh
// machine. Every input must end normally, with a malformed line, or with one of
// the platform's own messages; anything else (a crash, a hang, a sanitizer report)
// is a fault in the player.
#include <cstddef>
#include <cstdint>

namespace dv::fuzz {

// The longest a fuzz run may go on, in presented frames (a minute of virtual
// time), so that inputs such as `pauseSeconds 30000` end quickly.
inline constexpr std::int64_t frame_budget = 3600;

enum class Ending { Normal, MalformedLine, PlatformMessage, OutOfFrames };

Ending runReplayInput(const std::uint8_t* data, std::size_t size);

}  // namespace dv::fuzz
