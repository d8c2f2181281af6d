// The player's outputs against what is already at their paths, run as the real
// player in a folder of the test's own: a device node (a copy of /dev/full), a
// symbolic link, a file of the user's, a frame folder of another run. Nothing an
// output did not create is removed, replaced or followed, whatever the run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/full_device.h"

namespace dv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::slurp;

// Applies to each wait on a player separately, the replay in the last test included.
constexpr auto run_limit = 120s;

// What one run left to judge it by. The status is the raw wait status, so it goes through
// exitStatus before it is compared with an exit code.
struct PlayerRun {
    std::optional<int> status;
    std::string err;
};

// A short run (the three keys end the show's loops) with `args`, in `folder`.
PlayerRun play(const fs::path& folder, const std::vector<std::string>& args,
         std::optional<std::uint64_t> file_size_limit = std::nullopt) {
    // These options come first in every run, and the case's own arguments follow them.
    std::vector<std::string> argv{DV_PLAYER, "--headless", "--quiet", "--keys", "1:space,2:space,3:space"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The file for stderr stands beside the folder, not in it (output_safety gives
    // output_safety-stderr.txt), so that listing() finds only what the case and the player put
    // there.
    const fs::path err = folder.parent_path() / (folder.filename().string() + "-stderr.txt");
    test::Child player({.argv = argv, .folder = folder, .stderr_path = err, .file_size_limit_bytes = file_size_limit});
    // Braces evaluate their items from left to right: the wait is over before stderr is read. With
    // the two swapped, the text could be read while the player is still writing it.
    PlayerRun run{player.waitFor(run_limit), slurp(err)};
    fs::remove(err);
    return run;
}

// Gives -1 when there is no status or the player did not exit by itself, for example when a signal
// ended it. No case expects -1, so such a run fails its comparison instead of passing for a
// refusal.
int exitStatus(const PlayerRun& run) { return run.status && WIFEXITED(*run.status) ? WEXITSTATUS(*run.status) : -1; }

// What the folder holds: each name with what it is, and a file's text when short.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links are asked about first, through symlink_status, which does not follow them. The
        // later questions would answer for the target, and "link" would be listed as a plain file
        // with the text of "kept".
        if (fs::is_symlink(entry.symlink_status())) {
            names.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
        } else if (test::isCharacterDevice(entry.path())) {
            // A device is named but not read: a copy of /dev/full yields zero bytes without end,
            // so reading it whole would never finish.
            names.push_back(name + " (device)");
        } else if (entry.is_directory()) {
            names.push_back(name + "/");
        } else {
            // A short file by its text, another by how it begins.
            const std::string text = slurp(entry.path());
            // "kept" with 4 bytes becomes "kept = kept", while a recording shows only its first
            // six bytes, as in "new.gif (GIF89a...)". The table can thus tell which kind of file
            // is there without fixing its whole content.
            names.push_back(name + (text.size() <= 8 ? " = " + text : " (" + text.substr(0, 6) + "...)"));
        }
    }
    // A directory iterator promises no order, so both sides are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputSafety, NoOutputRemovesReplacesOrFollowsWhatItDidNotCreate) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // In the table 2 goes with an output refused for its path, 1 with one that failed or was
        // never written, and 0 with success.
        int status;
        const char* says;                   // part of stderr
        std::vector<std::string> leaves;    // the folder afterwards, besides what every case starts with
        bool needs_device = false;
        // In bytes. The two failing recordings get 16 << 10 = 16384, so they start well and then
        // fail with "File too large".
        std::optional<std::uint64_t> file_size_limit{};
    };
    // Every case starts with: full.png (a device), kept = kept, link -> kept, frames/ with one frame.
    const std::vector<Case> cases = {
        {"a screenshot that fails to write into a device", {"--screenshot", "1:full.png"}, 1,
         "full.png: cannot write the PNG: No space left on device", {}, true},
        {"a session written into a device", {"--save-session", "full.png"}, 1,
         "full.png: cannot write the session file: No space left on device", {}, true},
        {"a frame folder that is a device", {"--record", "full.png/"}, 2, "full.png/: is not a folder", {}, true},
        {"a screenshot whose time never comes, over a file", {"--screenshot", "99:old.png"}, 1,
         "--screenshot old.png: not written", {"old.png = old"}},
        {"a session through a link", {"--save-session", "link"}, 2, "link: is a symbolic link", {}},
        {"a trace through a link", {"--trace", "link"}, 2, "link: is a symbolic link", {}},
        {"a frame folder that holds frames", {"--record", "frames/"}, 2,
         "frames/: the folder already holds frames (000007.png)", {}},
        {"a frame folder whose folder is missing", {"--record", "missing/frames/"}, 2,
         "missing/frames/: the folder missing does not exist", {}},
        {"a frame folder that is a link", {"--record", "link/"}, 2, "link/: is a symbolic link", {}},
        {"a trace whose folder is missing", {"--trace", "missing/trace.txt"}, 2,
         "missing/trace.txt: the folder missing does not exist", {}},
        // What a failed recording wrote is kept only where nothing was.
        {"a recording that fails, over a file", {"--record", "old.gif"}, 1, "File too large", {"old.gif = old"},
         false, 16 << 10},
        {"a recording that fails, where nothing was", {"--record", "new.gif"}, 1, "File too large",
         {"new.gif (GIF89a...)"}, false, 16 << 10},
        {"a session over a file, written", {"--save-session", "kept"}, 0, "saved the session",
         {"kept (dangav...)"}},
        {"a frame folder made in a folder that is there", {"--record", "new/"}, 0, "", {"new/"}},
    };
    // Making a device node takes privileges that an ordinary user lacks. One try in a folder of
    // its own decides it for the whole test: which cases are skipped, and whether full.png belongs
    // to the starting folder.
    const bool root_can_make_nodes = [] {
        const fs::path probe = test::testFolder("output_safety_probe") / "full.png";
        const bool made = test::makeFullDevice(probe);
        fs::remove_all(probe.parent_path());
        return made;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_device && !root_can_make_nodes) continue;
        const fs::path folder = test::testFolder("output_safety");
        std::ofstream(folder / "kept") << "kept";
        // The target is relative, so it is resolved from the link's own folder and listed as "link
        // -> kept".
        fs::create_symlink("kept", folder / "link");
        fs::create_directory(folder / "frames");
        std::ofstream(folder / "frames" / "000007.png") << "other";
        std::vector<std::string> before = {"frames/", "kept = kept", "link -> kept"};
        if (root_can_make_nodes) {
            ASSERT_TRUE(test::makeFullDevice(folder / "full.png"));
            before.push_back("full.png (device)");
        }
        for (const char* old : {"old.gif", "old.png"}) {
            // Matches by the end of the argument because a screenshot has its time in front:
            // "99:old.png" still creates old.png. The file is not added to `before`, so such a
            // case names it in its leaves.
            if (std::any_of(c.args.begin(), c.args.end(), [&](const std::string& arg) { return arg.ends_with(old); })) {
                std::ofstream(folder / old) << "old";
            }
        }
        const PlayerRun run = play(folder, c.args, c.file_size_limit);
        EXPECT_EQ(exitStatus(run), c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        std::vector<std::string> expected = before;
        // A leaf takes the place of the starting entry with the same name, the name being the part
        // before the first space. "kept (dangav...)" removes "kept = kept"; "new/" has no space,
        // counts whole, and is simply added.
        for (const std::string& name : c.leaves) {
            const std::string stem = name.substr(0, name.find(' '));
            std::erase_if(expected, [&](const std::string& e) { return e.substr(0, e.find(' ')) == stem; });
            expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listing(folder), expected);
        // The listing shows frames/ without what is in it, so the old frame's content needs a
        // check of its own.
        EXPECT_EQ(slurp(folder / "frames" / "000007.png"), "other");
        fs::remove_all(folder);
    }
}

TEST(OutputSafety, OneFileGivenToTwoOutputsIsRefusedBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The clashes go beyond equal spelling: a path through "..", a path with "./", a frame's name
    // inside a frame folder, and two hard links to one file, which no comparison of paths could
    // find.
    const std::vector<Case> cases = {
        {{"--trace", "same.png", "--screenshot", "5:same.png"}, "same.png: given to both --screenshot and --trace"},
        {{"--record", "x.mkv", "--trace", "x.mkv"}, "x.mkv: given to both --record and --trace"},
        {{"--trace", "t.txt", "--save-session", "sub/../t.txt"}, "sub/../t.txt: given to both --trace and --save-session (as t.txt)"},
        {{"--record", "a.wav", "--record", "./a.wav"}, "./a.wav: given to two --record outputs (as a.wav)"},
        {{"--record", "frames/", "--screenshot", "1:frames/000060.png"}, "frames/000060.png: a frame of --record frames/"},
        {{"--record", "hard.wav", "--record", "linked.wav"}, "linked.wav: given to two --record outputs (as hard.wav)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const fs::path folder = test::testFolder("output_safety");
        fs::create_directory(folder / "sub");
        fs::create_directory(folder / "frames");
        std::ofstream(folder / "hard.wav") << "kept";
        fs::create_hard_link(folder / "hard.wav", folder / "linked.wav");
        const PlayerRun run = play(folder, c.args);
        EXPECT_EQ(exitStatus(run), 2) << run.err;
        // The whole of stderr is compared here, not a part as above, so a second message would
        // fail the test.
        EXPECT_EQ(run.err, "dangavilkiai: " + std::string(c.says) + "; each output needs a file of its own\n");
        // None of the requested outputs may appear, and both names of the linked file must still
        // read "kept": the refusal came before anything was opened for writing.
        EXPECT_EQ(listing(folder), (std::vector<std::string>{"frames/", "hard.wav = kept", "linked.wav = kept", "sub/"}));
        fs::remove_all(folder);
    }
}

// A trace cut by a full disk ends at its last whole line, so that what was
// written still replays; the frame hashes end at a whole line too.
TEST(OutputSafety, ATraceCutByAFullDiskStillReplays) {
    const fs::path folder = test::testFolder("output_safety");
    // The limit is 24 << 10 = 24576 bytes, and the run has to write more than that to its trace to
    // be cut.
    const PlayerRun run = play(folder, {"--trace", "trace.txt", "--record", "run.framemd5"}, 24 << 10);
    EXPECT_EQ(exitStatus(run), 1) << run.err;
    EXPECT_NE(run.err.find("trace.txt: cannot write the trace: File too large"), std::string::npos) << run.err;
    for (const char* name : {"trace.txt", "run.framemd5"}) {
        const std::string text = slurp(folder / name);
        // More than 16384 bytes must remain, so that a file emptied or cut back much too far does
        // not pass by merely ending in a newline.
        EXPECT_GT(text.size(), 16u << 10) << name;
        EXPECT_TRUE(text.ends_with('\n')) << name;
    }
    // The replay gets no size limit, so it can write its PNG; its success shows that the cut trace
    // is still readable.
    test::Child replay({.argv = {DV_PLAYER, "replay", "trace.txt", "--png", "replayed.png"}, .folder = folder, .stderr_path = folder / "replay-stderr.txt"});
    EXPECT_TRUE(test::exitedWith(replay.waitFor(run_limit), 0)) << slurp(folder / "replay-stderr.txt");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace dv
