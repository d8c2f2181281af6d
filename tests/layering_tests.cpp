// The layers of src/ include only what lies below them, and toolkits stay in the
// folder that wraps them. Both rules are read off the #include lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/std_regex.h"

namespace {

namespace fs = std::filesystem;

// Which folders each folder of src/ may include besides itself. A folder not
// listed here is a fault of its own: a new folder gets its row.
const std::map<std::string, std::set<std::string>> may_include = {
    {"platform", {}},
    {"modules", {}},
    {"session", {"platform"}},
    {"run", {"platform"}},
    {"draw", {"platform"}},
    {"night", {"platform", "run", "draw"}},
    {"saucer", {"platform", "run", "draw"}},
    {"finale", {"platform", "run", "draw"}},
    {"sequence", {"platform", "session", "run", "draw", "night", "saucer", "finale"}},
    {"capture", {"platform", "modules"}},
    {"hosts/headless", {"platform", "session", "capture"}},
    {"hosts/sdl", {"platform", "session", "capture"}},
    {"hosts/web", {"platform", "session", "capture"}},
    {"cli",
     {"platform", "session", "run", "sequence", "capture", "modules", "hosts/headless", "hosts/sdl",
      "hosts/web"}},
};

// Where each toolkit's headers may be included.
const std::vector<std::pair<std::regex, std::string>> toolkit_homes = {
    {std::regex(R"(^(SDL)[^/]*(\.h)?$|^SDL2/)"), "hosts/sdl"},
    {std::regex(R"(^emscripten)"), "hosts/web"},
    {std::regex(R"(^(png|pngconf|gif_lib|zlib)\.h$|^lib(av|sw)[a-z]*/)"), "capture/formats"},
};

// The one header of capture/ that other layers include.
constexpr const char* capture_front = "capture/capture.h";

struct Include {
    std::string file;  // relative to src/
    int line = 0;
    std::string target;
    bool angled = false;
};

std::vector<Include> includesUnderSrc() {
    const fs::path src = fs::path(DV_SOURCE_DIR) / "src";
    const std::regex include_line(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text;
        std::smatch match;
        for (int number = 1; std::getline(in, text); ++number) {
            if (std::regex_search(text, match, include_line)) {
                found.push_back({fs::relative(entry.path(), src).generic_string(), number,
                                 match[2].str(), match[1].str() == "<"});
            }
        }
    }
    return found;
}

// The layer a path under src/ belongs to: its first folder, or two for hosts/.
std::string layerOf(const std::string& path) {
    const std::size_t first = path.find('/');
    if (first == std::string::npos) return path;
    if (path.compare(0, first, "hosts") != 0) return path.substr(0, first);
    return path.substr(0, path.find('/', first + 1));
}

std::string where(const Include& include) {
    return include.file + ":" + std::to_string(include.line) + ": " + include.target;
}

TEST(Layering, EveryIncludeGoesDownTheLayerTable) {
    std::vector<std::string> offenders;
    for (const Include& include : includesUnderSrc()) {
        if (include.angled) continue;
        const std::string from = layerOf(include.file);
        const std::string to = layerOf(include.target);
        const auto row = may_include.find(from);
        if (row == may_include.end()) {
            offenders.push_back(where(include) + " (the folder " + from + " has no row)");
        } else if (to != from && !row->second.contains(to)) {
            offenders.push_back(where(include) + " (" + from + " may not include " + to + ")");
        }
    }
    EXPECT_TRUE(offenders.empty()) << offenders.size() << " wrong arrows, first: " << offenders.front();
}

TEST(Layering, OtherLayersSeeCaptureOnlyThroughItsFrontHeader) {
    std::vector<std::string> offenders;
    for (const Include& include : includesUnderSrc()) {
        if (include.angled || layerOf(include.file) == "capture") continue;
        if (layerOf(include.target) == "capture" && include.target != capture_front) {
            offenders.push_back(where(include));
        }
    }
    EXPECT_TRUE(offenders.empty()) << offenders.front();
}

TEST(Layering, ToolkitHeadersStayInTheFolderThatWrapsThem) {
    std::vector<std::string> offenders;
    for (const Include& include : includesUnderSrc()) {
        if (!include.angled) continue;
        for (const auto& [pattern, home] : toolkit_homes) {
            if (std::regex_search(include.target, pattern) && !include.file.starts_with(home + "/")) {
                offenders.push_back(where(include) + " (belongs in " + home + ")");
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << offenders.front();
}

}  // namespace
