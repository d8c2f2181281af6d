// Unattended play: the tour's keys, the show started again when it ends, and the
// headless runs of both, which are ordinary runs that their sessions replay.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/machine.h"
#include "session/session.h"
#include "session/tour.h"
#include "support/test_host.h"

namespace dv {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t s = 1'000'000'000;

TEST(TourTimes, TakeUpToThreePositiveSecondsInTheScenesOrder) {
    const TourTimes defaults;
    // A short list sets the first scenes and leaves the others at their defaults.
    EXPECT_EQ(parseTourTimes("60").scene_ns, (std::array<std::int64_t, 3>{60 * s, defaults.scene_ns[1], defaults.scene_ns[2]}));
    EXPECT_EQ(parseTourTimes("60,90.5,7").scene_ns, (std::array<std::int64_t, 3>{60 * s, 90 * s + s / 2, 7 * s}));
    // Refused are an empty list, times that are not above zero, a fourth time, text, and an empty
    // item in the middle or at the end.
    for (const char* bad : {"", "0", "-1", "1,2,3,4", "1,,2", "a", "5,"}) {
        EXPECT_THROW(parseTourTimes(bad), TourError) << bad;
    }
}

TEST(Tour, TypesASpaceOnceTheSceneHasPlayedItsTimeWithNoKey) {
    Tour tour(parseTourTimes("10,20,5"));
    KeyLog log;
    EXPECT_FALSE(tour.keyDue(100 * s, log)) << "no scene started yet";
    tour.sceneStarts(TourScene::Night, 1 * s);
    // The night scene starts at 1 s and has 10 s, so its key is due at 11 s exactly and not a
    // nanosecond before.
    EXPECT_FALSE(tour.keyDue(11 * s - 1, log));
    ASSERT_TRUE(tour.keyDue(11 * s, log));
    // Asking does not use the key up: it stays due until the log holds a key.
    EXPECT_EQ(tour.keyDue(11 * s, log)->code, ' ');
    // Once a key came (the tour's own or a viewer's), the scene is ending.
    log.add(11 * s, KeyEvent{KeyKind::Character, ' '});
    EXPECT_FALSE(tour.keyDue(12 * s, log));
    tour.sceneStarts(TourScene::Saucer, 12 * s);
    // The key logged at 11 s is older than this scene's start at 12 s and does not count against
    // it; 20 s more make its own key due at 32 s.
    EXPECT_FALSE(tour.keyDue(31 * s, log));
    EXPECT_TRUE(tour.keyDue(32 * s, log));
    // Any key since the scene's start will do, not just a space: the 'q' at 20 s cancels the one
    // due at 32 s.
    log.add(20 * s, KeyEvent{KeyKind::Character, 'q'});
    EXPECT_FALSE(tour.keyDue(32 * s, log)) << "the viewer's key ended the scene first";
}

TEST(Tour, ABranchForgetsTheScenesStartedFromItsStartOn) {
    Tour tour(parseTourTimes("10,20,5"));
    const KeyLog log;
    tour.sceneStarts(TourScene::Night, 1 * s);
    tour.sceneStarts(TourScene::Saucer, 12 * s);
    // The saucer scene started exactly at the branch's start and is forgotten too. The night scene
    // from 1 s remains, due at 11 s again.
    tour.branchFrom(12 * s);
    // Back in the night scene, which has had no key on the new branch.
    EXPECT_TRUE(tour.keyDue(11 * s, log));
}

// The show started again seeds its random source with the run's seed plus the
// number of times it started again, and time goes on.
TEST(StartShowAgain, SeedsWithTheNextSeedAndTimeGoesOn) {
    test::ScriptedHost host;
    Machine m(host, MachineConfig{.seed = 41});
    // The program passes the same 0 before and after the restart, so a change in the numbers can
    // come only from the machine's own seed.
    m.seedRandom(0);
    const float first = m.randomUnit();
    m.pauseSeconds(1);
    const std::int64_t then_ns = m.nowNs();
    m.startShowAgain();
    m.seedRandom(0);
    const float second = m.randomUnit();
    EXPECT_GE(m.nowNs(), then_ns);
    EXPECT_EQ(m.seedTaken(), 41u) << "the run's seed is the first show's";

    // Seed 42 is 41 plus one restart, so a fresh machine with it must draw the same number as the
    // second show.
    Machine other(host, MachineConfig{.seed = 42});
    other.seedRandom(0);
    EXPECT_EQ(other.randomUnit(), second);
    // Without this the equality above would also hold for a source that ignores its seed.
    EXPECT_NE(first, second);
}

class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has a folder named after it, emptied first, so that files of an earlier run
        // cannot pass for this one's.
        dir_ = fs::path(DV_BINARY_DIR) / "unattended_tests" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Runs the player through the shell and returns its exit status and what it wrote to standard
    // error.
    std::pair<int, std::string> run(const std::string& args) const {
        const std::string command =
            std::string(DV_PLAYER) + " --no-config --headless --quiet " + args + " 2>" + path("err.txt");
        const int raw = std::system(command.c_str());
        // A player ended by a signal has no exit status and gives -1, which matches neither the 0
        // nor the 2 the tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(path("err.txt"))};
    }
    static std::string text(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir_;
};

TEST_F(UnattendedRun, AToutedRunEqualsTheRunWithItsKeysTyped) {
    const auto [toured, toured_err] =
        run("--tour 4,6,3 --seed 5 --save-session " + path("tour.session") + " --record " + path("tour.framemd5"));
    ASSERT_EQ(toured, 0) << toured_err;
    const Session session = readSessionFile(path("tour.session"));
    ASSERT_EQ(session.keys.size(), 3u) << "one key for each scene that waits";
    std::string spec;
    for (const TimedKey& key : session.keys) {
        char item[48];
        // Nine decimals carry the key times down to the nanosecond; rounded more coarsely, a key
        // could land on another frame and change the recording.
        std::snprintf(item, sizeof item, "%s%.9f:space", spec.empty() ? "" : ",", static_cast<double>(key.time_ns) / 1e9);
        spec += item;
    }
    // The same seed with the keys typed and no tour: the two recordings can match only if the tour
    // does no more than press keys.
    const auto [typed, typed_err] = run("--seed 5 --keys " + spec + " --record " + path("typed.framemd5"));
    ASSERT_EQ(typed, 0) << typed_err;
    EXPECT_EQ(text(path("tour.framemd5")), text(path("typed.framemd5")));
}

TEST_F(UnattendedRun, ALoopedRunCrossesAnEndAndItsSessionReplaysIt) {
    EXPECT_EQ(run("--loop").first, 2) << "a looped headless run needs an end";
    // Scene times of 3, 4 and 2 s let the first show end well before 45 s, so the run gets into a
    // second one.
    const auto [looped, looped_err] = run("--tour 3,4,2 --loop --until 45 --seed 9 --save-session " +
                                          path("loop.session") + " --record " + path("loop.framemd5"));
    ASSERT_EQ(looped, 0) << looped_err;
    const Session session = readSessionFile(path("loop.session"));
    EXPECT_TRUE(session.loop);
    // One show takes three tour keys, so a fourth must belong to the next show.
    EXPECT_GT(session.keys.size(), 3u) << "the tour went on into the second show";
    EXPECT_EQ(session.end_ns, 45 * s);
    // No seed, keys, loop or end are given here: they have to come from the session file.
    const auto [replayed, replay_err] = run("--session " + path("loop.session") + " --record " + path("replay.framemd5"));
    ASSERT_EQ(replayed, 0) << replay_err;
    EXPECT_EQ(text(path("loop.framemd5")), text(path("replay.framemd5")));
    // The second show is not the first one again: its own seed draws other stars.
    const auto [single, single_err] =
        run("--tour 3,4,2 --until 45 --seed 9 --record " + path("single.framemd5"));
    ASSERT_EQ(single, 0) << single_err;
    EXPECT_NE(text(path("single.framemd5")), text(path("loop.framemd5")));
}

}  // namespace
}  // namespace dv
