// The fuzz targets' seed corpora, run as ordinary tests: each hand-written input
// ends the way its name says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/config_fuzz_input.h"
#include "fuzz/replay_fuzz_input.h"
#include "fuzz/session_fuzz_input.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using dv::fuzz::ConfigEnding;
using dv::fuzz::Ending;
using dv::fuzz::SessionEnding;

// The strings returned here must match the seed files' names up to the first hyphen. The folder is
// unused, but the parameter gives all three functions the one signature that the target table
// holds.
std::string replayEnding(const std::string& bytes, const fs::path&) {
    switch (dv::fuzz::runReplayInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        case Ending::Normal: return "normal";
        case Ending::MalformedLine: return "malformed";
        case Ending::PlatformMessage: return "fault";
        case Ending::OutOfFrames: return "long";
    }
    return "?";
}

std::string sessionEnding(const std::string& bytes, const fs::path&) {
    switch (dv::fuzz::readSessionInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        case SessionEnding::Read: return "read";
        case SessionEnding::Refused: return "refused";
        case SessionEnding::SavedDiffers: return "saved-differs";
    }
    return "?";
}

// The reader works from a file, so each input is written under the same name in `scratch`, which
// must be a folder the test may write to.
std::string configEnding(const std::string& bytes, const fs::path& scratch) {
    switch (dv::fuzz::readConfigInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                      scratch / "dangavilkiai.conf")) {
        case ConfigEnding::Taken: return "taken";
        case ConfigEnding::Refused: return "refused";
    }
    return "?";
}

TEST(FuzzCorpus, EverySeedInputEndsAsItsNameSays) {
    const struct {
        const char* corpus;
        std::function<std::string(const std::string&, const fs::path&)> ending;
    } targets[] = {{"replay", replayEnding}, {"session", sessionEnding}, {"config", configEnding}};
    const fs::path scratch = dv::test::testFolder("fuzz_corpus");
    for (const auto& target : targets) {
        const fs::path corpus = fs::path(DV_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / target.corpus;
        int inputs = 0;
        // The order of the entries is unspecified, so no seed may rely on another having run
        // before it. A missing corpus folder throws here and fails the test.
        for (const auto& entry : fs::directory_iterator(corpus)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            const std::string name = entry.path().filename().string();
            // "normal-pause" would expect "normal", and a name without a hyphen is compared whole.
            // "saved-differs" holds a hyphen itself, so no name can match it and a seed that ends
            // that way fails.
            EXPECT_EQ(target.ending(bytes, scratch), name.substr(0, name.find('-')))
                << target.corpus << "/" << name;
            ++inputs;
        }
        // Without this count an empty corpus folder would pass with nothing checked.
        EXPECT_GT(inputs, 0) << target.corpus;
    }
}

}  // namespace
