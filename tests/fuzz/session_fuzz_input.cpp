/*
 * Takes the input through parsing and saving, then takes the saved text through both again and
 * compares the bytes.
 */
#include "fuzz/session_fuzz_input.h"

#include <string>
#include <string_view>

#include "session/session.h"

namespace dv::fuzz {

SessionEnding readSessionInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string saved;
    try {
        saved = sessionText(parseSession(text, "input"));
    } catch (const SessionError&) {
        return SessionEnding::Refused;
    }
    // What the player saved it must read, and save again unchanged.
    try {
        if (sessionText(parseSession(saved, "saved")) != saved) return SessionEnding::SavedDiffers;
    } catch (const SessionError&) {
        // The text refused here is the player's own, so this counts as SavedDiffers, while Refused
        // is kept for the input.
        return SessionEnding::SavedDiffers;
    }
    return SessionEnding::Read;
}

}  // namespace dv::fuzz
