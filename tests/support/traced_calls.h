#pragma once
// Platform calls read back from a CollectingTrace: each line is the virtual time,
// the operation's name and its arguments (text in double quotes, with escaped quotes and
// backslashes), and for a read " -> " and its result.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dv::test {

struct TracedCall {
    std::string time;                // as written in the trace
    std::string name;
    std::vector<std::string> args;   // text arguments without their quotes
    std::string result;              // empty for calls that return nothing

    double arg(std::size_t index) const { return std::stod(args.at(index)); }
    double number() const { return std::stod(result); }
    double seconds() const { return std::stod(time); }
};

inline std::vector<std::string> splitTraceWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i];
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ') word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

inline TracedCall parseTracedCall(std::string_view line) {
    std::vector<std::string> words = splitTraceWords(line);
    TracedCall call;
    if (words.size() > 0) call.time = words[0];
    if (words.size() > 1) call.name = words[1];
    std::size_t i = 2;
    for (; i < words.size() && words[i] != "->"; ++i) call.args.push_back(words[i]);
    if (i + 1 < words.size()) call.result = words[i + 1];
    return call;
}

inline std::vector<TracedCall> parseTrace(const std::vector<std::string>& lines) {
    std::vector<TracedCall> calls;
    calls.reserve(lines.size());
    for (const std::string& line : lines) calls.push_back(parseTracedCall(line));
    return calls;
}

}  // namespace dv::test
