/*
 * Turns the show's calls into changes of one MachineState and pays for them in virtual
 * picoseconds. An operation first deals with a pending break or halt, then writes its trace line,
 * acts on the display, keyboard, clock, speaker or random source, and lastly advances time; one
 * that reports a result is traced once the result is known. Advancing time is what presents
 * frames, and the host is handed the machine with each frame, so keys can arrive in the middle of
 * an operation. The waiting loops therefore look at the state again after each step.
 */
#include "platform/machine.h"

#include <algorithm>
#include <limits>

#include "platform/numbers.h"

namespace dv {

namespace {
// Signed 64-bit picoseconds reach about 9.2 million seconds, some 106 days of virtual time.
constexpr std::int64_t ps_per_second = 1'000'000'000'000;
constexpr std::uint8_t insert_scan_code = 82;
// The longest tone the speaker takes, in clock ticks.
constexpr float longest_tone_ticks = 65535;
constexpr int lowest_tone_hz = 37;
// As a limit for stepTowards it never comes before the next frame, so such a step ends on a frame.
constexpr std::int64_t no_limit = std::numeric_limits<std::int64_t>::max();
}  // namespace

// The host and the trace sink are held by reference and pointer, not owned, and must outlive the
// machine.
Machine::Machine(Host& host, const MachineConfig& config)
    : host_(host),
      config_(config),
      state_{.costs = Costs::forSpeed(config.speed),
             .clock = DosClock(config.start_time_of_day_ns)} {}

MachineState Machine::saveState() const { return state_; }

// The frame time in picoseconds is not part of MachineState, so it is derived again here; a stale
// value would present frames early or late. The costs come with the state, not from this machine's
// configuration.
void Machine::restoreState(const MachineState& state) {
    state_ = state;
    next_frame_ps_ = frameTimePs(state_.next_frame);
}

// --- Time, frames and the stop path -------------------------------------------

// now_ps is never negative, so now_ps >= next_frame_ps_ exactly when nowNs() has
// reached the frame's nanosecond.
void Machine::presentDueFrames() {
    // One costly operation can cross several frame times; each of those frames is presented in
    // turn.
    while (state_.now_ps >= next_frame_ps_) {
        // Frame indices count from 0 and next_frame from 1: the first frame has index 0 and the
        // time frameTimeNs(1).
        const Frame frame{state_.display.pixels(), state_.display.palette().data(),
                          state_.next_frame - 1, frameTimeNs(state_.next_frame)};
        // Both counters move on before the host is called, so that whatever it asks of the machine
        // meanwhile counts this frame as presented.
        ++state_.next_frame;
        next_frame_ps_ = frameTimePs(state_.next_frame);
        host_.presentFrame(frame, *this);
    }
}

void Machine::advance(std::int64_t cost_ps) {
    state_.now_ps += cost_ps;
    if (state_.now_ps >= next_frame_ps_) [[unlikely]] presentDueFrames();
}

// Callers pass the result of the drawing itself, so the drawing is finished before its time is
// charged: frames crossed here show it whole, and a drawing that throws costs nothing.
void Machine::charge(const DrawWork& work) {
    advance(state_.costs.call_ps + work.scattered_pixels * state_.costs.scattered_pixel_ps +
            work.run_pixels * state_.costs.run_pixel_ps);
}

void Machine::stepTowards(std::int64_t limit_ps) {
    // The outer max keeps time from running backwards when the limit has already passed.
    state_.now_ps = std::max(state_.now_ps, std::min(limit_ps, next_frame_ps_));
    presentDueFrames();
}

// The flag is cleared before the throw, so that one key press stops the show once.
void Machine::throwIfBreak() {
    if (!state_.break_pending) return;
    state_.break_pending = false;
    throw PlatformFault(fault::break_message, PlatformFault::Kind::Break);
}

// A break is tested before the halt and again after it, because Ctrl+Break pressed during a halt
// ends the halt and must then stop the show before the next operation acts.
void Machine::holdOrBreak() {
    throwIfBreak();
    // A halt holds the machine frame by frame while the clock runs on; the key that
    // ends it is discarded in pressKey. A host that can deliver no more keys ends it.
    while (state_.halted) {
        if (!host_.keysMayCome()) {
            state_.halted = false;
            break;
        }
        stepTowards(no_limit);
    }
    throwIfBreak();
}

void Machine::pressKey(const KeyEvent& key) {
    switch (key.kind) {
        case KeyKind::Break:
            state_.break_pending = true;
            state_.halted = false;
            return;
        case KeyKind::Halt:
            // A halt on the stop screen would swallow the very key that showStopScreen waits for.
            if (!state_.stopping) state_.halted = true;
            return;
        case KeyKind::Character:
        case KeyKind::Extended:
            // Insert is a toggle key: it does not end a halt and reaches the buffer.
            if (state_.halted && !(key.kind == KeyKind::Extended && key.code == insert_scan_code)) {
                // The key is neither counted nor buffered, so a pause in progress goes on and
                // readKey never sees it.
                state_.halted = false;
                return;
            }
            // Counted even when the buffer drops it: with 15 keys waiting, a sixteenth still ends
            // a pause or the stop screen.
            ++state_.key_presses;
            state_.keyboard.push(key);
            return;
    }
}

void Machine::printStopLine(std::string_view text, bool newline) {
    charge(state_.display.printText(text, newline));
}

// Prints through the display directly rather than through printText, so the two lines are not
// traced as calls of the show and a new break cannot throw out of the stop screen.
void Machine::showStopScreen(const PlatformFault& stop) {
    state_.stopping = true;
    state_.halted = false;
    state_.break_pending = false;
    state_.keyboard.clear();
    if (tracing()) config_.trace->traceLine("# stop: " + stop.message());
    if (stop.kind() == PlatformFault::Kind::Fault && state_.display.textColumn() != 1) {
        printStopLine("", true);
    }
    printStopLine(stop.message(), true);
    printStopLine("Hit any key to return to system", false);
    // Taken after the printing, whose cost may present frames: a key that arrives during it does
    // not end the wait, though a break does.
    const std::int64_t presses = state_.key_presses;
    while (state_.key_presses == presses && !state_.break_pending && host_.keysMayCome()) {
        stepTowards(no_limit);
    }
}

void Machine::presentFinalFrame() { stepTowards(no_limit); }

// The clock, the key count and the seed taken are left alone; seedRandom needs the last of these,
// with shows_again, to derive the next seed.
void Machine::startShowAgain() {
    state_.keyboard.clear();
    state_.break_pending = false;
    state_.halted = false;
    state_.stopping = false;
    ++state_.shows_again;
}

// Bears the index that the next presented frame will have, but the present time instead of that
// frame's.
Frame Machine::currentFrame() const {
    return {state_.display.pixels(), state_.display.palette().data(), state_.next_frame - 1,
            nowNs()};
}

// --- Tracing --------------------------------------------------------------------

namespace {

constexpr std::size_t traced_number_room = 1 + number_room;  // a space and a number
constexpr std::string_view result_mark = " -> ";

// The fold runs from left to right, moving `at` past a space and a number each time; with no
// numbers it writes nothing.
template <class... Numbers>
char* writeNumbers(NumberWriter& writer, char* at, Numbers... numbers) {
    ((*at++ = ' ', at = writer.write(at, numbers)), ...);
    return at;
}

// copy returns the number of characters written, so the sum is the position just after the mark.
char* writeResultMark(char* at) { return result_mark.copy(at, result_mark.size()) + at; }

}  // namespace

// The room is asked for once, before anything is written, so `room` must cover the longest text
// the caller can add.
char* Machine::beginTraceLine(Op op, std::size_t room) {
    char* at = config_.trace->lineRoom(seconds_room + 1 + op_name_room + room);
    at = writeSeconds(at, nowNs());
    *at++ = ' ';
    return writeOpName(at, op);
}

template <class... Numbers>
void Machine::traceCall(Op op, Numbers... numbers) {
    char* const at = beginTraceLine(op, sizeof...(numbers) * traced_number_room);
    config_.trace->endLine(writeNumbers(*trace_numbers_, at, numbers...));
}

// Allows for the capacity whether or not traceStore writes it.
std::size_t Machine::storeRoom(const BlockStore& store) {
    return 1 + store.name().size() + traced_number_room;
}

// The capacities last shown are kept in the machine's state, so a machine that restores it goes on
// with the trace without naming them again.
char* Machine::traceStore(char* at, const BlockStore& store) {
    *at++ = ' ';
    at += store.name().copy(at, store.name().size());
    auto& known = state_.traced_capacities;
    const auto entry = std::find_if(known.begin(), known.end(),
                                    [&](const auto& named) { return named.first == store.name(); });
    if (entry == known.end() || entry->second != store.capacityBytes()) {
        *at++ = ' ';
        at = writeWhole(at, store.capacityBytes());
        if (entry == known.end()) known.emplace_back(store.name(), store.capacityBytes());
        else entry->second = store.capacityBytes();
    }
    return at;
}

// --- Display --------------------------------------------------------------------

void Machine::setDisplayMode() {
    if (needsAttention()) [[unlikely]] attend([this] { traceCall(Op::SetDisplayMode); });
    charge(state_.display.setDisplayMode());
}

void Machine::setPaletteEntry(float attribute, std::int32_t value) {
    if (needsAttention()) [[unlikely]] {
        // The attribute goes through the number writer and the 32-bit value through writeWhole, so
        // the line is put together here rather than in traceCall.
        attend([=, this] {
            char* at = beginTraceLine(Op::SetPaletteEntry, 2 * traced_number_room);
            at = writeNumbers(*trace_numbers_, at, attribute);
            *at++ = ' ';
            config_.trace->endLine(writeWhole(at, value));
        });
    }
    state_.display.setPaletteEntry(attribute, value);
    advance(state_.costs.call_ps);
}

void Machine::resetPalette() {
    if (needsAttention()) [[unlikely]] attend([this] { traceCall(Op::ResetPalette); });
    state_.display.resetPalette();
    advance(state_.costs.call_ps);
}

void Machine::clearScreen() {
    if (needsAttention()) [[unlikely]] attend([this] { traceCall(Op::ClearScreen); });
    charge(state_.display.clearScreen());
}

void Machine::plotPoint(float x, float y) {
    if (needsAttention()) [[unlikely]] attend([=, this] { traceCall(Op::PlotPoint, x, y); });
    charge(state_.display.plotPoint(x, y, state_.display.foreground()));
}

void Machine::plotPoint(float x, float y, float colour) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::PlotPoint, x, y, colour); });
    }
    charge(state_.display.plotPoint(x, y, colour));
}

void Machine::drawLine(float x1, float y1, float x2, float y2) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::DrawLine, x1, y1, x2, y2); });
    }
    charge(state_.display.drawLine(x1, y1, x2, y2, state_.display.foreground()));
}

void Machine::drawLine(float x1, float y1, float x2, float y2, float colour) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::DrawLine, x1, y1, x2, y2, colour); });
    }
    charge(state_.display.drawLine(x1, y1, x2, y2, colour));
}

void Machine::fillBox(float x1, float y1, float x2, float y2, float colour) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::FillBox, x1, y1, x2, y2, colour); });
    }
    charge(state_.display.fillBox(x1, y1, x2, y2, colour));
}

void Machine::drawEllipse(float cx, float cy, float radius, float colour, float aspect) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::DrawEllipse, cx, cy, radius, colour, aspect); });
    }
    charge(state_.display.drawEllipse(cx, cy, radius, colour, aspect));
}

void Machine::drawArc(float cx, float cy, float radius, float colour, float start, float end,
                      float aspect) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::DrawArc, cx, cy, radius, colour, start, end, aspect); });
    }
    charge(state_.display.drawArc(cx, cy, radius, colour, start, end, aspect));
}

void Machine::floodFill(float x, float y, float colour) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::FloodFill, x, y, colour); });
    }
    charge(state_.display.floodFill(x, y, colour));
}

void Machine::captureBlock(float x1, float y1, float x2, float y2, BlockStore& store) {
    if (needsAttention()) [[unlikely]] {
        // Runs before the capture, so the capacity shown is the one the store had when the call
        // was made.
        attend([=, this, &store] {
            char* at = beginTraceLine(Op::CaptureBlock, 4 * traced_number_room + storeRoom(store));
            at = writeNumbers(*trace_numbers_, at, x1, y1, x2, y2);
            config_.trace->endLine(traceStore(at, store));
        });
    }
    charge(state_.display.captureBlock(x1, y1, x2, y2, store));
}

void Machine::pasteBlock(float x, float y, const BlockStore& store, PasteMode mode) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this, &store] {
            constexpr std::string_view and_mode = " and", copy_mode = " copy";
            // Room is kept for the longer of the two mode words, " copy" with 5 characters against
            // 4.
            char* at = beginTraceLine(Op::PasteBlock, 2 * traced_number_room + storeRoom(store) +
                                                          copy_mode.size());
            at = traceStore(writeNumbers(*trace_numbers_, at, x, y), store);
            const std::string_view shown = mode == PasteMode::And ? and_mode : copy_mode;
            config_.trace->endLine(shown.copy(at, shown.size()) + at);
        });
    }
    charge(state_.display.pasteBlock(x, y, store, mode));
}

// --- Text -----------------------------------------------------------------------

void Machine::setTextPosition(float row, float column) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::SetTextPosition, row, column); });
    }
    state_.display.setTextPosition(row, column);
    advance(state_.costs.call_ps);
}

void Machine::setTextColour(float attribute) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::SetTextColour, attribute); });
    }
    state_.display.setTextColour(attribute);
    advance(state_.costs.call_ps);
}

void Machine::printText(std::string_view text, bool newline) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] {
            // One space before the text, then a space and the newline digit after it.
            char* at = beginTraceLine(Op::PrintText, 1 + textRoom(text.size()) + 2);
            *at++ = ' ';
            at = writeText(at, text);
            *at++ = ' ';
            *at++ = newline ? '1' : '0';
            config_.trace->endLine(at);
        });
    }
    charge(state_.display.printText(text, newline));
}

// --- Keyboard, clock, tone and random source ---------------------------------------

std::string Machine::readKey() {
    beginOperation();
    std::string key;
    // Tested before taking: most reads find the buffer empty, and an empty
    // optional's partly written bytes would be read back whole.
    if (state_.keyboard.size() != 0) key = keyText(*state_.keyboard.take());
    if (tracing()) [[unlikely]] {
        traceApart([&key, this] {
            char* const at = beginTraceLine(Op::ReadKey, result_mark.size() + textRoom(key.size()));
            config_.trace->endLine(writeText(writeResultMark(at), key));
        });
    }
    // Charged last: a key that arrives in a frame crossed here waits for the next read.
    advance(state_.costs.read_key_ps);
    return key;
}

float Machine::clockSeconds() {
    beginOperation();
    const float seconds = state_.clock.seconds(nowNs());
    if (tracing()) [[unlikely]] {
        traceApart([=, this] {
            char* const at = beginTraceLine(Op::ClockSeconds, result_mark.size() + number_room);
            config_.trace->endLine(trace_numbers_->write(writeResultMark(at), seconds));
        });
    }
    advance(state_.costs.clock_read_ps);
    return seconds;
}

void Machine::seedRandom(float value) {
    if (needsAttention()) [[unlikely]] attend([=, this] { traceCall(Op::SeedRandom, value); });
    // In later shows the value passed is ignored. With 100 taken in the first show, the second is
    // seeded with 101 and the third with 102.
    if (state_.shows_again == 0) {
        state_.seed_taken = config_.seed.value_or(RandomSource::seedOf(value));
        state_.random.seed(*state_.seed_taken);
    } else {
        // 0 serves when no earlier show has seeded the source.
        state_.random.seed(state_.seed_taken.value_or(0) + state_.shows_again);
    }
    advance(state_.costs.call_ps);
}

float Machine::randomUnit() {
    beginOperation();
    const float value = state_.random.unit();
    if (tracing()) [[unlikely]] {
        traceApart([=, this] {
            char* const at = beginTraceLine(Op::RandomUnit, result_mark.size() + number_room);
            config_.trace->endLine(trace_numbers_->write(writeResultMark(at), value));
        });
    }
    advance(state_.costs.random_draw_ps);
    return value;
}

void Machine::playTone(float frequency, float duration_ticks) {
    if (needsAttention()) [[unlikely]] {
        attend([=, this] { traceCall(Op::PlayTone, frequency, duration_ticks); });
    }
    const int frequency_hz = toWhole(frequency);
    // Tested after rounding: 36.5 becomes 36 and is refused, 36.6 becomes 37 and passes, 0.4
    // becomes 0 and passes. Negative frequencies are refused too.
    if (frequency_hz != 0 && frequency_hz < lowest_tone_hz) {
        throw PlatformFault(fault::illegal_function_call);
    }
    // Negative, NaN, and longer than the speaker's counter takes.
    if (!(duration_ticks >= 0 && duration_ticks <= longest_tone_ticks)) {
        throw PlatformFault(fault::illegal_function_call);
    }
    // A tone still sounding is waited out first, frame by frame so that a break can cut the wait
    // short. A halt pressed meanwhile holds only before the next operation.
    const std::int64_t busy_until_ps = state_.speaker.busyUntilNs() * ps_per_ns;
    while (state_.now_ps < busy_until_ps) {
        stepTowards(busy_until_ps);
        throwIfBreak();
    }
    state_.speaker.start({nowNs(), dos_clock::ticksToNs(duration_ticks), frequency_hz});
    advance(state_.costs.call_ps);
}

void Machine::pauseSeconds(float seconds) {
    if (needsAttention()) [[unlikely]] attend([=, this] { traceCall(Op::PauseSeconds, seconds); });
    // Ties round to even, so 0.5 gives no pause and both 1.5 and 2.5 give 2 seconds; negative
    // values give none.
    const std::int64_t whole_seconds = std::max<std::int64_t>(0, toWhole(seconds));
    const std::int64_t end_ps = state_.now_ps + whole_seconds * ps_per_second;
    // Only a key pressed from now on ends the pause; one already waiting does not.
    const std::int64_t presses = state_.key_presses;
    while (state_.now_ps < end_ps && state_.key_presses == presses) {
        stepTowards(end_ps);
        throwIfBreak();
    }
    advance(state_.costs.call_ps);
}

}  // namespace dv
