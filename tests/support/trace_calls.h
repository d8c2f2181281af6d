#pragma once
// Reads back the lines a CollectingTrace gathered: `time name arg arg ... -> result`,
// the time in seconds, texts in double quotes with \" \\ \0 and \xNN escapes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dv::test {

struct TracedCall {
    std::string time;
    std::string name;
    std::vector<std::string> args;  // texts without their quotes and escapes
    std::string result;             // empty for calls that read nothing

    double number(std::size_t i) const { return std::stod(args.at(i)); }
    double resultNumber() const { return std::stod(result); }
    double seconds() const { return std::stod(time); }
};

namespace detail {

// Takes one token from `rest`: a quoted text (unescaped) or a run of non-spaces.
inline std::string takeToken(std::string_view& rest) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string token;
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() != '"') {
            if (rest.front() == '\\' && rest.size() > 1) {
                rest.remove_prefix(1);
                if (rest.front() == '0') {
                    token += '\0';
                    rest.remove_prefix(1);
                    continue;
                }
                if (rest.front() == 'x' && rest.size() > 2) {
                    token += static_cast<char>(std::stoi(std::string(rest.substr(1, 2)), nullptr, 16));
                    rest.remove_prefix(3);
                    continue;
                }
            }
            token += rest.front();
            rest.remove_prefix(1);
        }
        if (!rest.empty()) rest.remove_prefix(1);
        return token;
    }
    while (!rest.empty() && rest.front() != ' ') {
        token += rest.front();
        rest.remove_prefix(1);
    }
    return token;
}

}  // namespace detail

inline TracedCall parseTracedCall(std::string_view line) {
    TracedCall call;
    std::string_view rest = line;
    call.time = detail::takeToken(rest);
    call.name = detail::takeToken(rest);
    while (true) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) break;
        if (rest.substr(0, 2) == "->") {
            rest.remove_prefix(2);
            call.result = detail::takeToken(rest);
            break;
        }
        call.args.push_back(detail::takeToken(rest));
    }
    return call;
}

inline std::vector<TracedCall> parseTrace(const std::vector<std::string>& lines) {
    std::vector<TracedCall> calls;
    calls.reserve(lines.size());
    for (const std::string& line : lines) calls.push_back(parseTracedCall(line));
    return calls;
}

// A numeric argument of a traced call, read back as the single it was.
inline float num(const TracedCall& call, std::size_t index) { return std::stof(call.args.at(index)); }

}  // namespace dv::test
