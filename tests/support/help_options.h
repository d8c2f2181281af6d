#pragma once
// The options the player lists in its --help, read by running it, and a reader
// of option names in any text.
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "support/std_regex.h"

namespace dv::test {

using Names = std::set<std::string>;

// What a shell command prints on its standard output.
inline std::string outputOf(const std::string& command) {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char chunk[4096];
    while (pipe && std::fgets(chunk, sizeof chunk, pipe.get())) text += chunk;
    return text;
}

// Options are words that start with one or two dashes after a space, a bracket
// or a comma, as in "[--png OUT.png]" or "--help, -h" (not "f1-f12").
inline Names optionsIn(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[(,])(--?[a-z][a-z-]*))");
    Names names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1]);
    }
    return names;
}

inline Names optionsOfHelp() { return optionsIn(outputOf(std::string(DV_PLAYER) + " --help")); }

inline std::string listed(const Names& names) {
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text;
}

}  // namespace dv::test
