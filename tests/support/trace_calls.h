#pragma once
// Trace lines taken apart for tests: `TIME name arg arg ... [-> result]`, texts in
// double quotes with \" and \\ escapes.
#include <string>
#include <string_view>
#include <vector>

namespace dv::test {

struct TracedCall {
    double time_s = 0;
    std::string name;
    std::vector<std::string> args;  // texts without their quotes and escapes
    std::string result;             // empty for calls that read nothing

    float number(std::size_t index) const { return std::stof(args.at(index)); }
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
        words.push_back(std::move(word));
    }
    return words;
}

inline TracedCall parseTracedCall(std::string_view line) {
    std::vector<std::string> words = splitTraceWords(line);
    TracedCall call;
    if (words.size() < 2) return call;
    call.time_s = std::stod(words[0]);
    call.name = words[1];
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
