/*
 * Turns platform calls into text lines and such lines back into calls, both led by one table of
 * operation names and argument kinds. Reading goes through ScriptParser::parseLine: Tokenizer cuts
 * the line into tokens, one of them picks the table row, and the row says how each token after it
 * is checked and which field of the Call it fills. appendCall walks the same row to write a call,
 * so an argument added to the table is both read and written. A parser must get its lines in
 * order, because it remembers which block stores have been given a capacity.
 */
#include "platform/script.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace dv {

namespace {

// What an operation takes, in order.
enum class Arg : std::uint8_t {
    Number,          // a single
    OptionalNumber,  // a single that may be left off (and all after it)
    Whole,           // a 32-bit integer
    Text,            // quoted
    Flag,            // 0 or 1
    Store,           // an identifier, then its capacity at first use
    Mode,            // copy or and
};

struct Param {
    Arg arg = Arg::Number;
    // What error messages call the argument; it is not part of the line format.
    std::string_view name;
};

struct Signature {
    Op op = Op::SetDisplayMode;
    std::string_view name;
    // The order here is the order on the line, for reading and for writing.
    std::vector<Param> params;
};

// Built at the first call and only read afterwards. Optional numbers must stay last in their row:
// appendCall stops the whole line at the first number that was not given.
const std::vector<Signature>& signatures() {
    using A = Arg;
    static const std::vector<Signature> table = {
        {Op::SetDisplayMode, "setDisplayMode", {}},
        {Op::SetPaletteEntry, "setPaletteEntry", {{A::Number, "attribute"}, {A::Whole, "value"}}},
        {Op::ResetPalette, "resetPalette", {}},
        {Op::ClearScreen, "clearScreen", {}},
        {Op::PlotPoint, "plotPoint", {{A::Number, "x"}, {A::Number, "y"}, {A::OptionalNumber, "colour"}}},
        {Op::DrawLine, "drawLine",
         {{A::Number, "x1"}, {A::Number, "y1"}, {A::Number, "x2"}, {A::Number, "y2"},
          {A::OptionalNumber, "colour"}}},
        {Op::FillBox, "fillBox",
         {{A::Number, "x1"}, {A::Number, "y1"}, {A::Number, "x2"}, {A::Number, "y2"},
          {A::Number, "colour"}}},
        {Op::DrawEllipse, "drawEllipse",
         {{A::Number, "cx"}, {A::Number, "cy"}, {A::Number, "radius"}, {A::Number, "colour"},
          {A::OptionalNumber, "aspect"}}},
        {Op::DrawArc, "drawArc",
         {{A::Number, "cx"}, {A::Number, "cy"}, {A::Number, "radius"}, {A::Number, "colour"},
          {A::Number, "start"}, {A::Number, "end"}, {A::OptionalNumber, "aspect"}}},
        {Op::FloodFill, "floodFill", {{A::Number, "x"}, {A::Number, "y"}, {A::Number, "colour"}}},
        {Op::CaptureBlock, "captureBlock",
         {{A::Number, "x1"}, {A::Number, "y1"}, {A::Number, "x2"}, {A::Number, "y2"},
          {A::Store, "store"}}},
        {Op::PasteBlock, "pasteBlock",
         {{A::Number, "x"}, {A::Number, "y"}, {A::Store, "store"}, {A::Mode, "mode"}}},
        {Op::SetTextPosition, "setTextPosition", {{A::Number, "row"}, {A::Number, "column"}}},
        {Op::SetTextColour, "setTextColour", {{A::Number, "attribute"}}},
        {Op::PrintText, "printText", {{A::Text, "text"}, {A::Flag, "newline"}}},
        {Op::ReadKey, "readKey", {}},
        {Op::ClockSeconds, "clockSeconds", {}},
        {Op::SeedRandom, "seedRandom", {{A::Number, "value"}}},
        {Op::RandomUnit, "randomUnit", {}},
        {Op::PlayTone, "playTone", {{A::Number, "frequency"}, {A::Number, "duration"}}},
        {Op::PauseSeconds, "pauseSeconds", {{A::Number, "seconds"}}},
    };
    return table;
}

// The operation's value is the row's index, so the rows must keep the order of the Op enum.
// PlotPoint, for example, is 4 and finds the fifth row.
const Signature& signatureOf(Op op) { return signatures()[static_cast<std::size_t>(op)]; }

// A token of a line: a bare word or a quoted text (already unescaped).
struct Token {
    std::string text;
    // Kept so that a quoted "5" is not taken for a number, nor a quoted word for a name.
    bool quoted = false;
};

// Splits a line into tokens, up to the end of the line, a comment, or the "->"
// that starts a trace line's result.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view line) : line_(line) {}

    // A bare word ends at a blank, a '#' or a quote, so `10#note` gives just `10`, and a text may
    // follow a word without a space. The arrow counts only as a bare word of its own; inside
    // quotes it is ordinary text.
    std::vector<Token> all() {
        std::vector<Token> tokens;
        while (true) {
            skipBlanks();
            if (pos_ >= line_.size() || line_[pos_] == '#') return tokens;
            if (line_[pos_] == '"') {
                tokens.push_back(quoted());
                continue;
            }
            const std::size_t start = pos_;
            while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != '#' &&
                   line_[pos_] != '"') {
                ++pos_;
            }
            Token token{std::string(line_.substr(start, pos_ - start)), false};
            if (token.text == "->") return tokens;
            tokens.push_back(std::move(token));
        }
    }

private:
    // The carriage return counts as a blank, so lines that end in CR LF read the same once the
    // line feed is cut off.
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    void skipBlanks() {
        while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    }

    // Called with pos_ on the opening quote; leaves it just past the closing one. Blanks and '#'
    // have no special meaning in between.
    Token quoted() {
        Token token{{}, true};
        ++pos_;
        while (true) {
            if (pos_ >= line_.size()) throw ScriptError("text without its closing quote");
            const char c = line_[pos_++];
            if (c == '"') return token;
            if (c != '\\') {
                token.text.push_back(c);
                continue;
            }
            if (pos_ >= line_.size()) throw ScriptError("text without its closing quote");
            const char escaped = line_[pos_++];
            if (escaped == '"' || escaped == '\\') {
                token.text.push_back(escaped);
            } else if (escaped == '0') {
                // Only the one digit belongs to the escape: \012 is a zero byte followed by the
                // characters 1 and 2.
                token.text.push_back('\0');
            } else if (escaped == 'x') {
                unsigned value = 0;
                const char* first = line_.data() + pos_;
                // Cut at the end of the line, so that nothing past it is read. The test below then
                // refuses a short escape in both forms: fewer than two characters left, or a
                // second one that is no hexadecimal digit.
                const char* last = first + std::min<std::size_t>(2, line_.size() - pos_);
                const auto result = std::from_chars(first, last, value, 16);
                if (result.ec != std::errc{} || result.ptr != last || last - first != 2) {
                    throw ScriptError("\\x needs two hexadecimal digits");
                }
                token.text.push_back(static_cast<char>(value));
                pos_ += 2;
            } else {
                throw ScriptError(std::string("unknown escape \\") + escaped +
                                  " (use \\\" \\\\ \\0 or \\xNN)");
            }
        }
    }

    // A view, not a copy: the caller's line must outlive the tokenizer. The tokens own their text
    // and may outlive both.
    std::string_view line_;
    std::size_t pos_ = 0;
};

// The number must use up the whole token: `12a` and `1.5` are refused, as is a leading plus sign,
// which from_chars does not take. A value that does not fit Number is refused too, such as
// 2147483648 for 32 bits.
template <class Number>
std::optional<Number> parseWhole(const Token& token) {
    if (token.quoted) return std::nullopt;
    Number value{};
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc{} || result.ptr != last) return std::nullopt;
    return value;
}

std::optional<float> parseSingle(const Token& token) {
    if (token.quoted) return std::nullopt;
    float value = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ptr != last || first == last) return std::nullopt;
    // Beyond the single's range the nearest single is an infinity or a zero.
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset when it is out of range, so the token is read again as
        // a double and narrowed: 1e40 becomes an infinity, 1e-60 a zero. Trailing characters have
        // already been refused above.
        return static_cast<float>(std::strtod(token.text.c_str(), nullptr));
    }
    if (result.ec != std::errc{}) return std::nullopt;
    return value;
}

// ASCII letters, digits and underscores, not starting with a digit; the explicit ranges keep the
// answer independent of the locale.
bool isIdentifier(const Token& token) {
    if (token.quoted || token.text.empty()) return false;
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (!letter(token.text[0])) return false;
    for (const char c : token.text) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

std::string shown(const Token& token) {
    return token.quoted ? "a text" : "'" + token.text + "'";
}

}  // namespace

namespace {

// Every name sits in a slot of the same size, which lets writeOpName copy a fixed number of bytes.
// Slots are indexed by the operation's value, which must stay below 32.
struct PaddedNames {
    char text[32][op_name_room];
    std::uint8_t size[32];
};

const PaddedNames& paddedNames() {
    static const PaddedNames names = [] {
        PaddedNames padded{};
        for (const Signature& signature : signatures()) {
            const auto op = static_cast<std::size_t>(signature.op);
            // The copy stops at op_name_room characters, but the size noted next is the full one,
            // so no name may be longer than that room.
            signature.name.copy(padded.text[op], op_name_room);
            padded.size[op] = static_cast<std::uint8_t>(signature.name.size());
        }
        return padded;
    }();
    return names;
}

}  // namespace

// A byte takes at most four characters, as \xNN, which with the two quotes is the bound textRoom
// gives. Control characters and everything above 0x7e are escaped, so the result is printable
// ASCII on one line: a line feed becomes \x0a.
char* writeText(char* at, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    *at++ = '"';
    for (const char c : text) {
        // Unsigned, because where char is signed a byte such as 0xe9 would be negative and give a
        // wrong index into the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = c;
        } else if (byte == 0) {
            *at++ = '\\';
            *at++ = '0';
        } else if (byte < 0x20 || byte > 0x7e) {
            *at++ = '\\';
            *at++ = 'x';
            *at++ = hex[byte >> 4];
            *at++ = hex[byte & 15];
        } else {
            *at++ = c;
        }
    }
    *at++ = '"';
    return at;
}

// Copies the full op_name_room bytes whatever the name's length, and returns the end of the name
// itself. For clearScreen that is 11 characters on, and the next piece overwrites the five padding
// bytes.
char* writeOpName(char* at, Op op) {
    const PaddedNames& names = paddedNames();
    const auto index = static_cast<std::size_t>(op);
    std::memcpy(at, names.text[index], op_name_room);
    return at + names.size[index];
}

// Grows the string to the worst case, writes in place and cuts off what was not used. Appending
// `hi` to 9 characters grows them to 19, writes 4 and leaves 13.
void appendText(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + textRoom(text.size()));
    out.resize(static_cast<std::size_t>(writeText(out.data() + start, text) - out.data()));
}

void appendCall(std::string& out, const Call& call) {
    const Signature& signature = signatureOf(call.op);
    out += signature.name;
    int number = 0;
    char text[number_room];
    for (const Param& param : signature.params) {
        switch (param.arg) {
            case Arg::Number:
            case Arg::OptionalNumber:
                // The given numbers have run out, so the optional ones were left off and the line
                // ends here.
                if (number >= call.number_count) return;
                out.push_back(' ');
                appendNumber(out, call.numbers[number++]);
                break;
            case Arg::Whole:
                out.push_back(' ');
                out.append(text, writeWhole(text, call.palette_value));
                break;
            case Arg::Text:
                out.push_back(' ');
                appendText(out, call.text);
                break;
            case Arg::Flag:
                out += call.newline ? " 1" : " 0";
                break;
            case Arg::Store:
                out.push_back(' ');
                out += call.store;
                // Written only when the call carries it. For the line to be read back, the call
                // that first uses a store must have its capacity set.
                if (call.capacity_bytes) {
                    out.push_back(' ');
                    out.append(text, writeWhole(text, *call.capacity_bytes));
                }
                break;
            case Arg::Mode:
                out += call.mode == PasteMode::And ? " and" : " copy";
                break;
        }
    }
}

// Also throws for faults the tokenizer finds. A line with nothing before its arrow counts as
// blank.
std::optional<Call> ScriptParser::parseLine(std::string_view line) {
    const std::vector<Token> tokens = Tokenizer(line).all();
    std::size_t next = 0;
    if (tokens.empty()) return std::nullopt;
    // A trace line starts with its time.
    if (parseSingle(tokens[0])) {
        // The test above asks whether the token is a number, not whether it is nonzero, so a time
        // of 0 counts too. The time is then dropped, and this check ensures that there is a token
        // left for the name.
        if (tokens.size() == 1) throw ScriptError("a time but no operation");
        next = 1;
    }
    const Token& name_token = tokens[next++];
    const Signature* signature = nullptr;
    for (const Signature& candidate : signatures()) {
        if (!name_token.quoted && candidate.name == name_token.text) signature = &candidate;
    }
    if (!signature) throw ScriptError("unknown operation " + shown(name_token));

    const std::string name(signature->name);
    Call call;
    call.op = signature->op;
    // Takes the next token, or names the missing argument: `plotPoint 5` fails with "plotPoint
    // needs its y".
    const auto required = [&](const Param& param) -> const Token& {
        if (next >= tokens.size()) throw ScriptError(name + " needs its " + std::string(param.name));
        return tokens[next++];
    };
    // Only builds the error; the caller throws it.
    const auto wrong = [&](const Param& param, const Token& token, std::string_view what) {
        return ScriptError(name + ": " + std::string(param.name) + " must be " +
                           std::string(what) + ", not " + shown(token));
    };
    bool optional_left_off = false;
    for (const Param& param : signature->params) {
        switch (param.arg) {
            case Arg::OptionalNumber:
                if (optional_left_off || next >= tokens.size()) {
                    // Leaves number_count as it is, which is how the call's user can tell that the
                    // number was not given.
                    optional_left_off = true;
                    break;
                }
                // An optional number that is present is held to the same rules as a required one.
                [[fallthrough]];
            case Arg::Number: {
                const Token& token = required(param);
                const std::optional<float> value = parseSingle(token);
                if (!value) throw wrong(param, token, "a number");
                // Not checked against the array's size: the longest row, drawArc with its aspect,
                // has exactly the seven numbers that fit.
                call.numbers[call.number_count++] = *value;
                break;
            }
            case Arg::Whole: {
                const Token& token = required(param);
                const auto value = parseWhole<std::int32_t>(token);
                if (!value) throw wrong(param, token, "a whole number of 32 bits");
                call.palette_value = *value;
                break;
            }
            case Arg::Text: {
                const Token& token = required(param);
                if (!token.quoted) throw wrong(param, token, "a text in double quotes");
                call.text = token.text;
                break;
            }
            case Arg::Flag: {
                const Token& token = required(param);
                if (token.quoted || (token.text != "0" && token.text != "1")) {
                    throw wrong(param, token, "0 or 1");
                }
                call.newline = token.text == "1";
                break;
            }
            case Arg::Store: {
                const Token& token = required(param);
                if (!isIdentifier(token)) throw wrong(param, token, "a name");
                call.store = token.text;
                // The capacity is recognised by its form. In pasteBlock the next token may be the
                // mode, which is no whole number and so stays for the Mode argument.
                if (next < tokens.size()) {
                    if (const auto capacity = parseWhole<std::int32_t>(tokens[next])) {
                        if (*capacity < 0) {
                            throw ScriptError(name + ": the capacity of " + call.store +
                                              " must not be negative");
                        }
                        call.capacity_bytes = capacity;
                        ++next;
                    }
                }
                // A capacity of 0 counts as given. One given again at a later use replaces the one
                // remembered; a use without one leaves the call's field empty.
                if (call.capacity_bytes) {
                    stores_[call.store] = *call.capacity_bytes;
                } else if (!stores_.contains(call.store)) {
                    throw ScriptError(name + ": block store " + call.store +
                                      " needs its capacity in bytes at its first use");
                }
                break;
            }
            case Arg::Mode: {
                const Token& token = required(param);
                if (token.quoted || (token.text != "copy" && token.text != "and")) {
                    throw wrong(param, token, "copy or and");
                }
                // The check above has left only two words, so whatever is not `and` is `copy`.
                call.mode = token.text == "and" ? PasteMode::And : PasteMode::Copy;
                break;
            }
        }
    }
    // A trace line's result never gets here, since the tokenizer stops at the arrow. A word after
    // a known store that is no whole number, as in `captureBlock 0 0 9 9 s big`, does.
    if (next < tokens.size()) {
        throw ScriptError(name + " takes no more arguments, found " + shown(tokens[next]));
    }
    return call;
}

}  // namespace dv
