#pragma once
// One fuzz input read as a session file. A file the player reads must save to
// text that reads back to the same session and saves to the same bytes again;
// any other file is refused with a SessionError. Anything else (a crash, another
// exception, a sanitizer report) is a fault in the player.
#include <cstddef>
#include <cstdint>

namespace dv::fuzz {

enum class SessionEnding { Read, Refused, SavedDiffers };

SessionEnding readSessionInput(const std::uint8_t* data, std::size_t size);

}  // namespace dv::fuzz
