// The man page against the player's own --help: every option the player lists
// has an entry in the page, and the page names no option the player lacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using Names = std::set<std::string>;

std::string helpOfPlayer() {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(DV_PLAYER " --help", "r"), pclose);
    std::string text;
    char chunk[4096];
    while (pipe && std::fgets(chunk, sizeof chunk, pipe.get())) text += chunk;
    return text;
}

// The man page's source as it reads: "\-" as "-", without font changes and
// zero-width escapes.
std::string manPageText() {
    std::ifstream in(DV_SOURCE_DIR "/dist/dangavilkiai.6");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\[&%])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// Options are words that start with one or two dashes after a space, a bracket
// or a comma, as in "[--png OUT.png]" or "--help, -h" (not "f1-f12").
Names optionsIn(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[(,])(--?[a-z][a-z-]*))");
    Names names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1]);
    }
    return names;
}

// The options of the page's entries: the tag line after each ".TP".
Names manPageEntries(const std::string& text) {
    std::istringstream lines(text);
    std::string tags;
    for (std::string line; std::getline(lines, line);) {
        if (line == ".TP" && std::getline(lines, line)) tags += line + "\n";
    }
    return optionsIn(tags);
}

std::string listed(const Names& names) {
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text;
}

TEST(ManPage, HasAnEntryForEveryOptionOfHelp) {
    const Names help = optionsIn(helpOfPlayer());
    ASSERT_TRUE(help.count("--headless") && help.count("--png")) << "no options read from --help";
    const Names entries = manPageEntries(manPageText());
    Names missing;
    for (const std::string& name : help) {
        if (!entries.count(name)) missing.insert(name);
    }
    EXPECT_TRUE(missing.empty()) << "options of --help without an entry in the man page:" << listed(missing);
}

TEST(ManPage, NamesNoOptionThatHelpLacks) {
    const Names help = optionsIn(helpOfPlayer());
    Names unknown;
    for (const std::string& name : optionsIn(manPageText())) {
        if (!help.count(name)) unknown.insert(name);
    }
    EXPECT_TRUE(unknown.empty()) << "options in the man page that --help does not list:" << listed(unknown);
}

}  // namespace
