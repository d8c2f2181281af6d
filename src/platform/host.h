#pragma once
// The contract between the emulated PC and whatever shows it: a window, files, a
// web page. A host implements presentFrame; the machine calls it at every 1/60 s of
// virtual time. Everything else a host needs it reads from the machine it is given:
// the speaker's tones (machine.speaker()) and the virtual clock (machine.nowNs()),
// and it delivers the user's keys with machine.pressKey().
#include <cstdint>

namespace dv {

class Machine;

// A palette channel (0-63) spread to 8 bits, rounded (32 -> 130, 63 -> 255): one
// rule for every host and file, so a screenshot, a recording, the window and the
// page show the same colours.
constexpr std::uint8_t eightBitChannel(std::uint32_t six_bits) {
    return static_cast<std::uint8_t>(((six_bits & 63u) * 255 + 31) / 63);
}

struct Frame {
    const std::uint8_t* attributes = nullptr;  // 640 x 480, row-major, each 0-15
    const std::uint32_t* palette = nullptr;    // 16 entries, 65536*blue + 256*green + red, 0-63 each
    std::int64_t index = 0;                    // frames presented before this one
    std::int64_t time_ns = 0;                  // virtual time since the run began
};

class Host {
public:
    virtual ~Host() = default;

    // Show or record the frame, sound the speaker up to frame.time_ns, pace to the
    // wall clock if the host plays in real time, and deliver the keys that are due.
    // May throw HostQuit to end the run at once.
    virtual void presentFrame(const Frame& frame, Machine& machine) = 0;

    // Whether a key can still arrive. A headless host whose key timeline is spent
    // answers false, so that a wait for a key (the stop screen, a halt) ends
    // instead of waiting forever.
    virtual bool keysMayCome() const { return true; }
};

// Thrown by a host (window closed, Ctrl+F9, SIGINT, SIGTERM) to end the run at
// once, cleanly and without the stop screen.
struct HostQuit {};

}  // namespace dv
