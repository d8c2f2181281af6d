// The man page against the player's own --help: every option the player lists
// has an entry in the page, and the page names no option the player lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/help_options.h"
#include "support/std_regex.h"

namespace dv::test {
namespace {

// The man page's source as it reads: "\-" as "-", without font changes and
// zero-width escapes.
std::string manPageText() {
    std::ifstream in(DV_SOURCE_DIR "/dist/dangavilkiai.6");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\[&%])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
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

TEST(ManPage, HasAnEntryForEveryOptionOfHelp) {
    const Names help = optionsOfHelp();
    ASSERT_TRUE(help.count("--headless") && help.count("--png")) << "no options read from --help";
    const Names entries = manPageEntries(manPageText());
    Names missing;
    for (const std::string& name : help) {
        if (!entries.count(name)) missing.insert(name);
    }
    EXPECT_TRUE(missing.empty()) << "options of --help without an entry in the man page:" << listed(missing);
}

TEST(ManPage, NamesNoOptionThatHelpLacks) {
    const Names help = optionsOfHelp();
    Names unknown;
    for (const std::string& name : optionsIn(manPageText())) {
        if (!help.count(name)) unknown.insert(name);
    }
    EXPECT_TRUE(unknown.empty()) << "options in the man page that --help does not list:" << listed(unknown);
}

}  // namespace
}  // namespace dv::test
