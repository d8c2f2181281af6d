// The fuzz target's seed corpus, run as ordinary tests: each hand-written script
// ends the way its name says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/replay_fuzz_input.h"

namespace {

namespace fs = std::filesystem;
using dv::fuzz::Ending;

Ending expectedFor(const std::string& name) {
    if (name.starts_with("malformed")) return Ending::MalformedLine;
    if (name.starts_with("fault")) return Ending::PlatformMessage;
    if (name.starts_with("long")) return Ending::OutOfFrames;
    return Ending::Normal;
}

TEST(FuzzCorpus, EverySeedScriptEndsAsItsNameSays) {
    const fs::path corpus = fs::path(DV_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(dv::fuzz::runReplayInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size()),
                  expectedFor(name))
            << name;
        ++scripts;
    }
    EXPECT_GT(scripts, 0);
}

}  // namespace
