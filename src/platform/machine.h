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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/block_store.h"
#include "platform/costs.h"
#include "platform/display.h"
#include "platform/dos_clock.h"
#include "platform/fault.h"
#include "platform/host.h"
#include "platform/key_event.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/script.h"
#include "platform/speaker.h"
#include "platform/trace_sink.h"

namespace dv {

struct MachineConfig {
    double speed = 1.0;                      // 2 = a machine twice as fast
    std::int64_t start_time_of_day_ns = 0;   // where the DOS clock stands when the run begins
    std::optional<std::uint32_t> seed;       // replaces the seed the show takes from the clock
    TraceSink* trace = nullptr;              // receives one line per platform call when set
};

// Everything a machine holds but its host and configuration: a copy taken
// between operations lets a fresh machine go on from that moment.
struct MachineState {
    Costs costs{};
    Display display{};
    Speaker speaker{};
    Keyboard keyboard{};
    DosClock clock{0};
    RandomSource random{};
    std::int64_t now_ps = 0;
    std::int64_t next_frame = 1;   // the number of the next frame to present
    std::int64_t key_presses = 0;  // ordinary and extended keys delivered so far
    bool break_pending = false;
    bool halted = false;
    bool stopping = false;         // the stop screen is up: no more halts
    // The capacity of each store when the trace last named it (a run has a few).
    std::vector<std::pair<std::string, std::int32_t>> traced_capacities{};
    std::optional<std::uint32_t> seed_taken{};
    std::uint32_t shows_again = 0;  // how often the show was started again on it
};

class Machine final : public MachinePort {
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

    // What hosts see (host.h).
    void pressKey(const KeyEvent& key) override;
    const Speaker& speaker() const override { return state_.speaker; }
    std::int64_t nowNs() const override { return state_.now_ps / ps_per_ns; }
    bool halted() const override { return state_.halted; }
    std::size_t keysWaiting() const override { return state_.keyboard.size(); }
    bool onStopScreen() const override { return state_.stopping; }

    // The seed the random source took (the given one or the clock's) for the
    // run's first show, once the show has seeded it.
    std::optional<std::uint32_t> seedTaken() const { return state_.seed_taken; }

    // The show is started again on this machine, as at the prompt after it ended:
    // time and the clock go on, the display and the speaker stay as the show left
    // them, the keyboard buffer is emptied and no halt holds, and the random
    // source takes the run's seed plus the number of times the show started again
    // (modulo 2^32), so that each show of a looped run differs.
    void startShowAgain();

    // The machine's state between two operations, and the same state put back
    // into another machine of the same configuration.
    MachineState saveState() const;
    void restoreState(const MachineState& state);
    // The virtual time of the last frame presented (0 before the first).
    std::int64_t lastFrameNs() const {
        return state_.next_frame > 1 ? frameTimeNs(state_.next_frame - 1) : 0;
    }

    // For tools and tests.
    const Display& display() const { return state_.display; }
    // The picture as it stands now (not necessarily a presented frame).
    Frame currentFrame() const;
    // At the end of a run: moves time on to the next frame's time and presents the
    // final picture, so that recordings and screenshots see how the run left it.
    void presentFinalFrame();

private:
    static constexpr std::int64_t ps_per_ns = 1000;
    static std::int64_t frameTimePs(std::int64_t k) { return frameTimeNs(k) * ps_per_ns; }

    // Before every operation: a pending Ctrl+Break throws, a halt holds. The test is
    // inline: it is all that most operations pay.
    void beginOperation() {
        if (state_.break_pending || state_.halted) [[unlikely]] holdOrBreak();
    }
    // The same for an operation traced before it acts, with the trace's test in the
    // same one. What the three need is done out of line, so that the common path
    // keeps the operation's arguments in registers instead of saving them for calls
    // it does not make.
    bool needsAttention() const { return state_.break_pending | state_.halted | tracing(); }
    template <typename TraceCall>
    [[gnu::noinline]] void attend(const TraceCall& trace_call) {
        beginOperation();
        if (tracing()) trace_call();
    }
    // The trace of an operation that reports its result, out of line likewise.
    template <typename TraceCall>
    [[gnu::noinline]] void traceApart(const TraceCall& trace_call) {
        trace_call();
    }
    void holdOrBreak();
    void throwIfBreak();
    // Moves virtual time forward, presenting every frame whose time is crossed.
    void advance(std::int64_t cost_ps);
    void charge(const DrawWork& work);
    // Advances to the next frame's time and presents it, or to `limit_ps` if that
    // comes first. Waits are made of these steps.
    void stepTowards(std::int64_t limit_ps);
    void presentDueFrames();
#ifdef DV_NO_TRACE
    // The web page writes no trace: its build leaves the trace's code out.
    static constexpr bool tracing() { return false; }
#else
    bool tracing() const { return config_.trace != nullptr; }
#endif
    // A trace line is written in place in the sink: the time and the operation's
    // name, then up to `room` more characters, then the sink's endLine.
    char* beginTraceLine(Op op, std::size_t room);
    template <class... Numbers>
    void traceCall(Op op, Numbers... numbers);
    // A space, a store's name and, the first time or when it changed, its capacity.
    static std::size_t storeRoom(const BlockStore& store);
    char* traceStore(char* at, const BlockStore& store);
    void printStopLine(std::string_view text, bool newline);

    Host& host_;
    MachineConfig config_;
    MachineState state_;
    // When the next frame falls, kept in picoseconds as now_ps is, so that
    // advancing time compares without dividing.
    std::int64_t next_frame_ps_ = frameTimePs(1);
    std::unique_ptr<NumberWriter> trace_numbers_ =
        config_.trace ? std::make_unique<NumberWriter>() : nullptr;
};

}  // namespace dv
