// The show and the platform know nothing of toolkits: no SDL, emscripten, PNG,
// GIF or FFmpeg header is included under src/ outside src/hosts/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Layering, NoToolkitHeaderOutsideHosts) {
    const fs::path src = fs::path(DV_SOURCE_DIR) / "src";
    const fs::path hosts = src / "hosts";
    const std::regex toolkit_include(
        R"re(^\s*#\s*include\s*[<"](SDL|emscripten|png|gif_lib|gif|libav|libsw|zlib)[^>"]*[>"])re");
    std::vector<std::string> offenders;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& path = entry.path();
        if (std::mismatch(hosts.begin(), hosts.end(), path.begin()).first == hosts.end()) continue;
        std::ifstream in(path);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (std::regex_search(line, toolkit_include)) {
                offenders.push_back(path.string() + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << offenders.front();
}

}  // namespace
