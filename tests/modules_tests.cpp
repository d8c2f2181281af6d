// The video recorders and the window live in modules that the player loads
// when a run first needs them: a run without a video never loads FFmpeg, one
// without a window never loads SDL, and a missing or broken module is a clear
// error. The real player runs here with the dynamic loader reporting every file
// it loads (LD_DEBUG=files).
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
using test::slurp;

// Players of the sanitizer build start and run several times slower.
constexpr auto run_limit = 120s;
constexpr const char* video_module = "libdangavilkiai-video.so";
constexpr const char* window_module = "libdangavilkiai-window.so";

struct PlayerRun {
    int status = -1;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `player` with `args`, in `folder`, without a display.
PlayerRun runPlayer(const fs::path& player, const std::vector<std::string>& args, const fs::path& folder,
                    const Environment& environment = {}) {
    std::vector<std::string> argv{player.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path err = folder / "stderr.txt";
    Child child({.argv = argv, .folder = folder, .stderr_path = err, .environment = environment});
    const std::optional<int> status = child.waitFor(run_limit);
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, slurp(err)};
}

// A headless run on a short timeline with `outputs`.
std::vector<std::string> headless(const std::vector<std::string>& outputs) {
    std::vector<std::string> args{"--headless", "--quiet", "--keys", "1:space,2:space,3:space"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    return args;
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

std::string tail(const std::string& text) { return text.substr(text.size() - std::min<std::size_t>(text.size(), 400)); }

TEST(Modules, OnlyARunThatNeedsAModuleLoadsItAndItsToolkit) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool loads_video;
        bool loads_window;
    };
    const fs::path folder = test::testFolder("modules");
    const std::vector<Case> cases = {
        {{"--version"}, 0, false, false},
        {{"--help"}, 0, false, false},
        {headless({}), 0, false, false},
        {headless({"--screenshot", "2:shot.png", "--record", "frames/", "--record", "show.gif", "--record", "show.wav"}),
         0, false, false},
        {headless({"--record", "show.mkv"}), 0, true, false},
        // A window asked for without a display: the module answers and the run
        // says why it cannot open one.
        {{"--scale", "2"}, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const PlayerRun run = runPlayer(DV_PLAYER, c.args, folder, {{"LD_DEBUG", "files"}});
        EXPECT_EQ(run.status, c.status) << tail(run.err);
        for (const char* library : {video_module, "libavcodec.so", "libavformat.so", "libavutil.so",
                                    "libswresample.so"}) {
            EXPECT_EQ(loaded(run.err, library), c.loads_video) << library;
        }
        for (const char* library : {window_module, "libSDL2"}) {
            EXPECT_EQ(loaded(run.err, library), c.loads_window) << library;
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

TEST(Modules, AreFoundInTheInstallTreeBesideThePlayer) {
    const fs::path folder = test::testFolder("modules");
    const fs::path player = installedPlayer(folder);
    fs::create_directories(folder / DV_MODULE_INSTALL_DIR);
    for (const char* module : {video_module, window_module}) {
        fs::copy_file(fs::path(DV_PLAYER).parent_path() / module, folder / DV_MODULE_INSTALL_DIR / module);
    }
    const PlayerRun video = runPlayer(player, headless({"--record", "show.mkv"}), folder);
    EXPECT_EQ(video.status, 0) << video.err;
    EXPECT_GT(fs::file_size(folder / "show.mkv"), 1000u);
    const PlayerRun window = runPlayer(player, {"--scale", "2"}, folder);
    EXPECT_EQ(window.status, 1) << window.err;
    EXPECT_TRUE(window.err.starts_with("dangavilkiai: no display")) << window.err;
}

TEST(Modules, AMissingOrBrokenModuleIsNamedAndTheRunExitsTwoBeforeItStarts) {
    struct Run {
        const char* module;
        const char* what;  // as the error names it
        std::vector<std::string> args;
        const char* output;  // a file the run must not leave
    };
    const std::vector<Run> runs = {
        {video_module, "video recorder", headless({"--record", "show.mp4"}), "show.mp4"},
        {video_module, "video recorder", headless({"--record", "show.mkv"}), "show.mkv"},
        // Without a display the player would record instead: the missing module
        // is said first.
        {window_module, "window", {}, "dangavilkiai-0001.mp4"},
        {window_module, "window", {"--record", "show.wav"}, "show.wav"},
    };
    const fs::path folder = test::testFolder("modules");
    const fs::path player = installedPlayer(folder);
    const fs::path installed = folder / DV_MODULE_INSTALL_DIR;
    const fs::path beside = folder / "bin";
    for (const Run& run : runs) {
        // A module in the current folder is never loaded, nor one that a library
        // path from the environment points to.
        std::ofstream(folder / run.module) << "not a shared object";
    }
    struct Case {
        fs::path module_folder;  // of the module the error names
        const char* why;
    };
    const Case cases[] = {
        {installed, "cannot open shared object file"},
        {beside, "invalid ELF header"},
    };
    for (const Case& c : cases) {
        for (const Run& run : runs) {
            const fs::path module = c.module_folder / run.module;
            SCOPED_TRACE(module.string() + " " + run.output);
            if (c.module_folder == beside) std::ofstream(module) << std::string(4096, 'x');
            const PlayerRun ran = runPlayer(player, run.args, folder, {{"LD_LIBRARY_PATH", folder.string()}});
            EXPECT_EQ(ran.status, 2) << ran.err;
            EXPECT_EQ(ran.err.find("dangavilkiai: cannot load the " + std::string(run.what) + " " + module.string() +
                                   ": "),
                      0u) << ran.err;
            EXPECT_NE(ran.err.find(c.why), std::string::npos) << ran.err;
            EXPECT_FALSE(fs::exists(folder / run.output));
        }
    }
}

TEST(Modules, OneOfAnotherVersionOrWithoutItsEntryIsRefusedSayingWhy) {
    struct Case {
        fs::path module;  // put beside the player as the video module
        std::string why;
    };
    const Case cases[] = {
        {DV_OTHER_VERSION_MODULE, "it is of version 0.0.0-other, the player of " DV_VERSION},
        // A shared object that is no module of the player's.
        {fs::path(DV_PLAYER).parent_path() / window_module, "it has no dv_video_module"},
    };
    const fs::path folder = test::testFolder("modules");
    const fs::path player = installedPlayer(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module.string());
        const fs::path module = folder / "bin" / video_module;
        fs::copy_file(c.module, module, fs::copy_options::overwrite_existing);
        const PlayerRun ran = runPlayer(player, headless({"--record", "show.mkv"}), folder);
        EXPECT_EQ(ran.status, 2) << ran.err;
        EXPECT_EQ(ran.err, "dangavilkiai: cannot load the video recorder " + module.string() + ": " + c.why + "\n");
        EXPECT_FALSE(fs::exists(folder / "show.mkv"));
    }
}

}  // namespace
}  // namespace dv
