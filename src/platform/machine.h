#pragma once
// The emulated PC as the show sees it: the display and text of Display, plus the
// keyboard, the DOS clock, the speaker and the random source, all on one virtual
// clock. Every operation costs virtual time (see costs.h); when virtual time
// crosses a 1/60 s boundary the machine presents a frame to its host. The show
// calls these operations by their own names and knows nothing else.
//
// Faults and Ctrl+Break are thrown as PlatformFault before or during an
// operation; a pending halt (Ctrl+NumLock, Pause) holds the machine before the
// next operation until another key arrives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/block_store.h"
#include "platform/display.h"
#include "platform/fault.h"
#include "platform/host.h"
#include "platform/key_event.h"
#include "platform/speaker.h"

namespace dv {

// Receives one line per platform call, in the replay script format (see docs/).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void traceLine(std::string_view line) = 0;
};

struct MachineConfig {
    double speed = 1.0;                      // 2 = a machine twice as fast
    std::int64_t start_time_of_day_ns = 0;   // where the DOS clock stands when the run begins
    std::optional<std::uint32_t> seed;       // replaces the seed the show takes from the clock
    TraceSink* trace = nullptr;
};

class Machine {
public:
    Machine(Host& host, const MachineConfig& config);

    // Display (graphics). Calls without a colour use the foreground attribute.
    void setDisplayMode();
    void setPaletteEntry(float attribute, std::int32_t value);
    void resetPalette();
    void clearScreen();
    void plotPoint(float x, float y);
    void plotPoint(float x, float y, float colour);
    void drawLine(float x1, float y1, float x2, float y2);
    void drawLine(float x1, float y1, float x2, float y2, float colour);
    void fillBox(float x1, float y1, float x2, float y2, float colour);
    void drawEllipse(float cx, float cy, float radius, float colour, float aspect = 1.0f);
    void drawArc(float cx, float cy, float radius, float colour, float start, float end,
                 float aspect = 1.0f);
    void floodFill(float x, float y, float colour);
    void captureBlock(float x1, float y1, float x2, float y2, BlockStore& store);
    void pasteBlock(float x, float y, const BlockStore& store, PasteMode mode);

    // Text.
    void setTextPosition(float row, float column);
    void setTextColour(float attribute);
    void printText(std::string_view text, bool newline);

    // Keyboard, clock, tone and random source.
    std::string readKey();
    float clockSeconds();
    void seedRandom(float value);
    float randomUnit();
    void playTone(float frequency, float duration_ticks);
    void pauseSeconds(float seconds);

    // The stop screen: `message` (on a new line for a fault, at the cursor for
    // *Break*), then "Hit any key to return to system"; empties the buffer and waits
    // for a key.
    void showStopScreen(const PlatformFault& stop);

    // For hosts and tools.
    void pressKey(const KeyEvent& key);   // at the current virtual time
    std::int64_t nowNs() const { return now_ns_; }
    bool halted() const { return halted_; }  // a halt (Ctrl+NumLock, Pause) holds the show
    const Display& display() const { return display_; }
    const Speaker& speaker() const { return speaker_; }

private:
    Host& host_;
    MachineConfig config_;
    Display display_;
    Speaker speaker_;
    std::int64_t now_ns_ = 0;
    bool halted_ = false;
};

}  // namespace dv
