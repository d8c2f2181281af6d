#include "platform/script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <span>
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
    Arg arg;
    std::string_view name;
};

struct Signature {
    Op op;
    std::string_view name;
    std::vector<Param> params;
};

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

const Signature& signatureOf(Op op) { return signatures()[static_cast<std::size_t>(op)]; }

template <class Number>
void appendChars(std::string& out, Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A token of a line: a bare word or a quoted text (already unescaped).
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens, up to the end of the line, a comment, or the "->"
// that starts a trace line's result.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view line) : line_(line) {}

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
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    void skipBlanks() {
        while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    }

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
                token.text.push_back('\0');
            } else if (escaped == 'x') {
                unsigned value = 0;
                const char* first = line_.data() + pos_;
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

    std::string_view line_;
    std::size_t pos_ = 0;
};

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
        return static_cast<float>(std::strtod(token.text.c_str(), nullptr));
    }
    if (result.ec != std::errc{}) return std::nullopt;
    return value;
}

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

std::string_view opName(Op op) { return signatureOf(op).name; }

namespace {

// Writes the decimal digits of `value` to end just before `end`; returns where
// they start.
char* wholeDigits(char* end, std::uint64_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

}  // namespace

void appendNumber(std::string& out, float value) {
    // Most of the show's arguments are small whole numbers: their shortest form
    // is their digits (from 10000 on, "1e+04" can be as short).
    if (value == std::trunc(value) && std::fabs(value) < 10000 && !(value == 0 && std::signbit(value))) {
        char text[8];
        char* start = wholeDigits(text + sizeof text, static_cast<std::uint64_t>(std::fabs(value)));
        if (value < 0) *--start = '-';
        out.append(start, text + sizeof text);
        return;
    }
    appendChars(out, value);
}

void appendSeconds(std::string& out, std::int64_t time_ns) {
    // From 1 s to 10000 s the shortest form of time_ns / 1e9 is its fixed decimal:
    // the double holds 15 significant digits exactly, so no shorter decimal reads
    // back the same, and the exponent form is longer.
    constexpr std::int64_t ns_per_s = 1'000'000'000;
    if (time_ns >= ns_per_s && time_ns < 10'000 * ns_per_s) {
        char text[16];
        char* end = text + sizeof text;
        std::int64_t fraction = time_ns % ns_per_s;
        if (fraction != 0) {
            int digits = 9;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            char* const point = end - digits - 1;
            for (char* at = end; at > point + 1; fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
            *point = '.';
            end = point;
        }
        char* start = wholeDigits(end, static_cast<std::uint64_t>(time_ns / ns_per_s));
        out.append(start, text + sizeof text);
        return;
    }
    appendChars(out, static_cast<double>(time_ns) / 1e9);
}

void appendText(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte == 0) {
            out += "\\0";
        } else if (byte < 0x20 || byte > 0x7e) {
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendCall(std::string& out, const Call& call) {
    const Signature& signature = signatureOf(call.op);
    out += signature.name;
    int number = 0;
    for (const Param& param : signature.params) {
        switch (param.arg) {
            case Arg::Number:
            case Arg::OptionalNumber:
                if (number >= call.number_count) return;
                out.push_back(' ');
                appendNumber(out, call.numbers[number++]);
                break;
            case Arg::Whole:
                out.push_back(' ');
                appendChars(out, call.palette_value);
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
                if (call.capacity_bytes) {
                    out.push_back(' ');
                    appendChars(out, *call.capacity_bytes);
                }
                break;
            case Arg::Mode:
                out += call.mode == PasteMode::And ? " and" : " copy";
                break;
        }
    }
}

std::optional<Call> ScriptParser::parseLine(std::string_view line) {
    const std::vector<Token> tokens = Tokenizer(line).all();
    std::size_t next = 0;
    if (tokens.empty()) return std::nullopt;
    // A trace line starts with its time.
    if (parseSingle(tokens[0])) {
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
    const auto required = [&](const Param& param) -> const Token& {
        if (next >= tokens.size()) throw ScriptError(name + " needs its " + std::string(param.name));
        return tokens[next++];
    };
    const auto wrong = [&](const Param& param, const Token& token, std::string_view what) {
        return ScriptError(name + ": " + std::string(param.name) + " must be " +
                           std::string(what) + ", not " + shown(token));
    };
    bool optional_left_off = false;
    for (const Param& param : signature->params) {
        switch (param.arg) {
            case Arg::OptionalNumber:
                if (optional_left_off || next >= tokens.size()) {
                    optional_left_off = true;
                    break;
                }
                [[fallthrough]];
            case Arg::Number: {
                const Token& token = required(param);
                const std::optional<float> value = parseSingle(token);
                if (!value) throw wrong(param, token, "a number");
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
                call.mode = token.text == "and" ? PasteMode::And : PasteMode::Copy;
                break;
            }
        }
    }
    if (next < tokens.size()) {
        throw ScriptError(name + " takes no more arguments, found " + shown(tokens[next]));
    }
    return call;
}

}  // namespace dv
