#pragma once
// The contract between the emulated PC and whatever shows it: a window, files, a
// web page. A host implements presentFrame; the machine calls it at every 1/60 s of
// virtual time and hands it the few operations a host may use (MachinePort):
// deliver a key, read the speaker, the virtual clock and whether a halt holds.
#include <cstddef>
#include <cstdint>

#include "platform/key_event.h"

namespace dv {

class Speaker;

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

// When frame number k (k = 1, 2, ...) is presented: the first nanosecond at or
// after k / 60 s.
constexpr std::int64_t frameTimeNs(std::int64_t k) { return (k * 1'000'000'000 + 59) / 60; }

// The number of the frame presented at a virtual time: round(60 t). Frame n of
// every recording, of a frame folder and of a screenshot's time is the picture
// the machine presents at n / 60 s, and frame 0 is the screen at time 0.
constexpr std::int64_t frameNumberAt(std::int64_t time_ns) {
    return (time_ns * 60 + 500'000'000) / 1'000'000'000;
}

// The machine as a host sees it.
class MachinePort {
public:
    // Puts a key in the keyboard buffer at the current virtual time.
    virtual void pressKey(const KeyEvent& key) = 0;
    // The speaker's tones, for the sound up to the frame's time.
    virtual const Speaker& speaker() const = 0;
    // Virtual time since the run began.
    virtual std::int64_t nowNs() const = 0;
    // Whether a halt (Ctrl+NumLock, Pause) holds the show.
    virtual bool halted() const = 0;
    // Keys in the buffer that the show has not read yet.
    virtual std::size_t keysWaiting() const = 0;
    // Whether the stop screen is up ("Hit any key to return to system").
    virtual bool onStopScreen() const = 0;

protected:
    ~MachinePort() = default;
};

class Host {
public:
    virtual ~Host() = default;

    // Show or record the frame, sound the speaker up to frame.time_ns, pace to the
    // wall clock if the host plays in real time, and deliver the keys that are due.
    // May throw HostQuit to end the run at once.
    virtual void presentFrame(const Frame& frame, MachinePort& machine) = 0;

    // Whether a key can still arrive. A headless host whose key timeline is spent
    // answers false, so that a wait for a key (the stop screen, a halt) ends
    // instead of waiting forever.
    virtual bool keysMayCome() const { return true; }
};

// Thrown by a host (window closed, Ctrl+F9, SIGINT, SIGTERM) to end the run at
// once, cleanly and without the stop screen.
struct HostQuit {};

// Thrown by a host that plays a session to show another time of it: the run is
// played again on a fresh machine from the latest snapshot before `time_ns`,
// unseen up to it, and goes on from there with the keys after it dropped.
struct HostSeek {
    std::int64_t time_ns = 0;
};

}  // namespace dv
