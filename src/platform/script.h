#pragma once
// The line format of traces and replay scripts, written and read in one place.
// One platform call a line: the operation's name and its arguments in order,
// numbers in decimal (shortest digits that read back to the same single), text in
// double quotes with \" \\ \0 and \xNN escapes, `#` to the end of the line a
// comment. A block store is named by an identifier, followed at its first use by
// its capacity in bytes. A trace line adds the virtual time in front and, for the
// reads, " -> " and the result behind; the parser skips both. docs/replay-format.md
// describes the format for people.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/block_store.h"
#include "platform/shortest_decimal.h"

namespace dv {

enum class Op : std::uint8_t {
    SetDisplayMode, SetPaletteEntry, ResetPalette, ClearScreen, PlotPoint, DrawLine,
    FillBox, DrawEllipse, DrawArc, FloodFill, CaptureBlock, PasteBlock, SetTextPosition,
    SetTextColour, PrintText, ReadKey, ClockSeconds, SeedRandom, RandomUnit, PlayTone,
    PauseSeconds,
};

// One platform call with its arguments. Only the fields its operation takes are used.
struct Call {
    Op op = Op::SetDisplayMode;
    std::array<float, 7> numbers{};  // the numeric arguments, in order
    int number_count = 0;            // how many were given (optional ones may be left off)
    std::int32_t palette_value = 0;  // setPaletteEntry's value
    std::string text;                // printText
    bool newline = false;            // printText
    std::string store;               // captureBlock, pasteBlock
    std::optional<std::int32_t> capacity_bytes;  // the store's capacity, at its first use
    PasteMode mode = PasteMode::Copy;            // pasteBlock
};

// Writers of the format's pieces straight into a line being made, beside the
// numbers' (shortest_decimal.h): each writes at `at`, which must have room for the
// most that piece can take, and returns where it ended. They may scribble on that
// room past the end they return.
inline constexpr std::size_t op_name_room = 16;  // writeOpName
constexpr std::size_t textRoom(std::size_t size) { return 2 + 4 * size; }  // writeText
char* writeText(char* at, std::string_view text);    // quoted, escaped
char* writeOpName(char* at, Op op);

// The same pieces appended to a string.
void appendText(std::string& out, std::string_view text);
// The call without time or result.
void appendCall(std::string& out, const Call& call);

// A malformed line: the message names what is wrong.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads lines in order; remembers the block stores named so far, since a store's
// first use must give its capacity.
class ScriptParser {
public:
    // nullopt for a blank or comment-only line. Throws ScriptError.
    std::optional<Call> parseLine(std::string_view line);

private:
    std::unordered_map<std::string, std::int32_t> stores_;
};

}  // namespace dv
