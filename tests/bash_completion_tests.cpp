// The bash completion: it offers the options the player lists in --help, the
// replay command, and fitting words for an option's value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/help_options.h"

namespace dv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* bash_completion = "/usr/share/bash-completion/bash_completion";

// Completes a command line as bash does at its end, with bash-completion's
// helpers, in a folder that holds night.png.
class BashCompletion : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(bash_completion)) GTEST_SKIP() << "needs Debian's bash-completion";
        dir_ = fs::path(DV_BINARY_DIR) / "bash_completion_tests" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
        std::ofstream(dir_ / "night.png") << "";
        // The script fills the variables bash sets before it calls a completion function, then
        // prints each offered word on its own line. read drops a trailing blank, so an empty word
        // is added for it: "dangavilkiai --seed " gives three words and COMP_CWORD 2. Words are
        // split at blanks only, so --record=n stays one word.
        std::ofstream(dir_ / "complete.sh") << R"(source )" << bash_completion << R"(
source ")" << DV_SOURCE_DIR << R"(/dist/bash-completion/dangavilkiai"
COMP_LINE=$1
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_dangavilkiai dangavilkiai "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";
    }

    // The line goes to the shell inside single quotes, so it must hold none itself. With nothing
    // to offer, printf still prints one empty line; dropping empty lines turns that into an empty
    // list.
    std::vector<std::string> complete(const std::string& line) const {
        std::istringstream lines(outputOf("cd '" + dir_.string() + "' && bash complete.sh '" + line + "'"));
        std::vector<std::string> words;
        for (std::string word; std::getline(lines, word);) {
            if (!word.empty()) words.push_back(word);
        }
        return words;
    }

    fs::path dir_;
};

TEST_F(BashCompletion, OffersExactlyTheOptionsOfHelp) {
    // Options of a show and of a replay are offered on different command lines, so both answers
    // are joined in one set before the comparison. The difference is taken both ways, so that a
    // failure names the option and the side that lacks it.
    Names offered;
    for (const char* line : {"dangavilkiai -", "dangavilkiai replay night.png -"}) {
        for (const std::string& word : complete(line)) offered.insert(word);
    }
    const Names help = optionsOfHelp();
    Names missing;
    Names unknown;
    for (const std::string& name : help) {
        if (!offered.count(name)) missing.insert(name);
    }
    for (const std::string& name : offered) {
        if (!help.count(name)) unknown.insert(name);
    }
    EXPECT_TRUE(missing.empty()) << "options of --help not offered:" << listed(missing);
    EXPECT_TRUE(unknown.empty()) << "offered options that --help does not list:" << listed(unknown);
}

TEST_F(BashCompletion, FitsWhatComesAtEachPlace) {
    // Words are compared in order as well as by content. The scale row shows the prefix rule: 1
    // fits 1 and 10 to 16, but not 2 to 9.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"dangavilkiai re", {"replay"}},
        {"dangavilkiai --m", {"--mute"}},
        {"dangavilkiai replay n", {"night.png"}},
        {"dangavilkiai replay night.png --p", {"--png"}},
        {"dangavilkiai replay night.png --sc", {}},                        // show options do not go with replay
        {"dangavilkiai --headless re", {}},                                // replay comes first or not at all
        {"dangavilkiai --trace n", {"night.png"}},
        {"dangavilkiai --record=n", {"night.png"}},
        {"dangavilkiai --seed ", {}},
        {"dangavilkiai --scale 1", {"1", "10", "11", "12", "13", "14", "15", "16"}},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(complete(line), expected) << line;
    }
}

}  // namespace
}  // namespace dv::test
