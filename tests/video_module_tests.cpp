// The video recorders live in a module that the player loads when it first
// opens a video: a run without one never loads FFmpeg, and a missing or broken
// module is a clear error at open. The real player runs here with the dynamic
// loader reporting every file it loads (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace dv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;
using test::exitedWith;
using test::slurp;

// Players of the sanitizer build start and run several times slower.
constexpr auto run_limit = 120s;
constexpr const char* module_name = "libdangavilkiai-video.so";

struct PlayerRun {
    bool exited_with_0 = false;
    int status = -1;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `player` headless on a short timeline with `outputs`, in `folder`.
PlayerRun runPlayer(const fs::path& player, const std::vector<std::string>& outputs, const fs::path& folder,
              const Environment& environment = {}) {
    std::vector<std::string> argv{player.string(), "--headless", "--quiet", "--keys",
                                  "1:space,2:space,3:space"};
    argv.insert(argv.end(), outputs.begin(), outputs.end());
    const fs::path err = folder / "stderr.txt";
    Child child({.argv = argv, .folder = folder, .stderr_path = err, .environment = environment});
    const std::optional<int> status = child.waitFor(run_limit);
    return {exitedWith(status, 0), status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, slurp(err)};
}

// Whether the loader's report (LD_DEBUG=files) has it load a file whose name
// holds `library`.
bool loaded(const std::string& loader_report, const std::string& library) {
    std::istringstream lines(loader_report);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t file = line.find("file=");
        if (file != std::string::npos && line.find(library, file) != std::string::npos) return true;
    }
    return false;
}

TEST(VideoModule, OnlyARunRecordingAVideoLoadsItAndFfmpeg) {
    struct Case {
        std::vector<std::string> outputs;
        bool loads_video;
    };
    const fs::path folder = test::testFolder("video_module");
    const std::vector<Case> cases = {
        {{}, false},
        {{"--screenshot", "2:shot.png", "--record", "frames/", "--record", "show.gif", "--record", "show.wav"}, false},
        {{"--record", "show.mkv"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs.empty() ? "no outputs" : c.outputs.back());
        const PlayerRun run = runPlayer(DV_PLAYER, c.outputs, folder, {{"LD_DEBUG", "files"}});
        EXPECT_TRUE(run.exited_with_0) << run.err.substr(run.err.size() - std::min<std::size_t>(run.err.size(), 400));
        for (const char* library : {module_name, "libavcodec.so", "libavformat.so", "libavutil.so",
                                    "libswresample.so"}) {
            EXPECT_EQ(loaded(run.err, library), c.loads_video) << library;
        }
    }
}

// A copy of the player in FOLDER/bin, as an installation lays it out.
fs::path installedPlayer(const fs::path& folder) {
    fs::create_directories(folder / "bin");
    const fs::path player = folder / "bin" / "dangavilkiai";
    fs::copy_file(DV_PLAYER, player);
    return player;
}

TEST(VideoModule, IsFoundInTheInstallTreeBesideThePlayer) {
    const fs::path folder = test::testFolder("video_module");
    const fs::path player = installedPlayer(folder);
    fs::create_directories(folder / "lib" / "dangavilkiai");
    fs::copy_file(fs::path(DV_PLAYER).parent_path() / module_name, folder / "lib" / "dangavilkiai" / module_name);
    const PlayerRun run = runPlayer(player, {"--record", "show.mkv"}, folder);
    EXPECT_TRUE(run.exited_with_0) << run.err;
    EXPECT_GT(fs::file_size(folder / "show.mkv"), 1000u);
}

TEST(VideoModule, AMissingOrBrokenModuleIsNamedAndTheRunExitsTwoAtOpen) {
    const fs::path folder = test::testFolder("video_module");
    const fs::path player = installedPlayer(folder);
    // A module in the current folder is never loaded, nor one that a library
    // path from the environment points to.
    std::ofstream(folder / module_name) << "not a shared object";
    const fs::path installed = folder / "lib" / "dangavilkiai" / module_name;
    const fs::path beside = folder / "bin" / module_name;
    struct Case {
        fs::path module;  // the module the error names
        const char* why;
    };
    const Case cases[] = {
        {installed, "cannot open shared object file"},
        {beside, "invalid ELF header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        if (c.module == beside) std::ofstream(beside) << std::string(4096, 'x');
        for (const char* video : {"show.mp4", "show.mkv"}) {
            const PlayerRun run = runPlayer(player, {"--record", video}, folder, {{"LD_LIBRARY_PATH", folder.string()}});
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find("cannot load the video recorder " + c.module.string() + ": "),
                      std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(folder / video));
        }
    }
}

}  // namespace
}  // namespace dv
