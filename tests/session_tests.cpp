// Sessions: the file's text both ways and its errors, and runs played from a
// session (the same frames and sound as the run that saved it, --start-at as the
// tail of the whole run).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "session/session.h"
#include "support/child_process.h"
#include "support/recording_readers.h"

namespace dv {
namespace {

namespace fs = std::filesystem;

// Checks the session format in memory first, then through the player run as a child process. The
// in-memory tests write text and parse it back, feed the parser malformed text, and try the
// helpers that cut and compare key lists by time. The SessionRun tests share a fixture that
// empties a folder for the test, and the sessions, recordings and stderr they read back land
// there. Its run() returns only after the player has ended, so a later step can use the files an
// earlier run left.
bool sameKeys(const std::vector<TimedKey>& a, const std::vector<TimedKey>& b) {
    // The four-iterator std::equal is false for lists of different lengths, so a key lost or added
    // at the end is caught too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TimedKey& x, const TimedKey& y) {
        return x.time_ns == y.time_ns && x.key.kind == y.key.kind && x.key.code == y.key.code;
    });
}

TEST(SessionFile, ReadsBackWhatItWroteEveryKindOfKeyIncluded) {
    Session session;
    // 23:59:59.999999999, or 86'399'999'999'999 ns: the last nanosecond before 24:00:00, which the
    // parser refuses.
    session.start_time_of_day_ns = 23LL * 3600'000'000'000 + 59 * 60'000'000'000LL + 59'999'999'999;
    session.seed = 4'294'967'295u;
    // 0.3 has no exact binary form, so the exact comparison below holds only if the text carries
    // enough digits to give the same double back.
    session.speed = 0.3;
    // Three keys share 16'666'667 ns and two pairs share later times, so equal times must be
    // accepted and keep their order. The space is also what separates the fields of a key line.
    session.keys = {{0, {KeyKind::Character, ' '}},
                    {1, {KeyKind::Character, ','}},
                    {16'666'667, {KeyKind::Character, 3}},      // ctrl+c
                    {16'666'667, {KeyKind::Character, 0xD0}},   // a Lithuanian letter
                    {16'666'667, {KeyKind::Character, 255}},
                    {2'000'000'000, {KeyKind::Extended, 115}},  // Ctrl+Left: no name
                    {2'000'000'000, {KeyKind::Extended, 59}},
                    {3'500'000'000, {KeyKind::Halt, 0}},
                    {3'500'000'000, {KeyKind::Break, 0}}};
    session.end_ns = 9'000'000'001;
    const std::string text = sessionText(session);
    const Session read = parseSession(text, "s");
    EXPECT_EQ(read.start_time_of_day_ns, session.start_time_of_day_ns);
    EXPECT_EQ(read.seed, session.seed);
    EXPECT_EQ(read.speed, session.speed);
    EXPECT_TRUE(sameKeys(read.keys, session.keys)) << text;
    EXPECT_EQ(read.end_ns, session.end_ns);
    // Writing what was read must give the same text, so a second save changes nothing.
    EXPECT_EQ(sessionText(read), text);
    // Human-readable: named keys, exact seconds.
    EXPECT_NE(text.find("key 0.016666667 ctrl+c\n"), std::string::npos) << text;
    // A key without a name falls back to its scan code, and the time keeps all nine decimals even
    // when they are zeros.
    EXPECT_NE(text.find("key 2.000000000 scan:115\n"), std::string::npos) << text;
}

TEST(SessionFile, AMalformedOneNamesTheFileTheLineAndWhatIsWrong) {
    const std::string head = "dangavilkiai session 1\nstart-time 21:00:00\n";
    // Each text is paired with the start of its message. The case with a NUL inside gives its
    // length, 10, because a std::string made from a plain literal would end at the NUL.
    const std::pair<std::string, const char*> cases[] = {
        {"", "s: empty file"},
        {"hello\n", "s:1: not a session file"},
        {"dangavilkiai session 2\nstart-time 21:00:00\n", "s:1: session format version 2 is newer than this player reads (1)"},
        {"dangavilkiai session x\n", "s:1: 'dangavilkiai session x' has no version number"},
        {head + "key 1 nokey\n", "s:3: 'nokey' is not a key"},
        {head + "key 2 a\n# later\nkey 1 b\n", "s:5: key at 1 s comes before the key before it"},
        {head + "key soon a\n", "s:3: key time 'soon' is not a number of seconds"},
        {head + "seed -1\n", "s:3: seed '-1'"},
        {head + "speed 0\n", "s:3: speed '0'"},
        {head + "volume 3\n", "s:3: unknown line 'volume 3'"},
        {head + "end 5\nkey 6 a\n", "s:4: nothing may follow 'end'"},
        {"dangavilkiai session 1\nstart-time 24:00:00\n", "s:2: start-time '24:00:00'"},
        {"dangavilkiai session 1\nseed 3\n", "s:2: no start-time line"},
        {"dangavilkiai session 1\nstart-time -1:00:00\n", "s:2: start-time '-1:00:00' is not a time of day"},
        {"dangavilkiai session 1\nstart-time 00:-1:30\n", "s:2: start-time '00:-1:30'"},
        {"dangavilkiai session 1\nstart-time 00:00:-1\n", "s:2: start-time '00:00:-1'"},
        {head + "seed 7x\n", "s:3: seed '7x' is not a whole number from 0 to 4294967295 (digits only)"},
        {head + "speed nan\n", "s:3: speed 'nan' is not a number from 0.01 to 100 (digits, with a fraction"},
        {head + "speed 1e1\n", "s:3: speed '1e1'"},
        {head + "key 1.0000000001 a\n", "s:3: key time '1.0000000001' is not a number of seconds (digits, with at most nine decimals"},
        {head + "key 1 char:256\n", "s:3: 'char:256' is not a key"},
        {head + std::string("key 1 a\0b\n", 10), "s:3: 'a\\0b' is not a key"},
    };
    for (const auto& [text, expected] : cases) {
        try {
            parseSession(text, "s");
            // Records the failure without leaving the loop, so the remaining cases are still
            // tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const SessionError& error) {
            // rfind with position 0 can match only at the very start, so this asks whether the
            // message begins with the expected text; entries in the table may stop short of the
            // full message.
            EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
        }
    }
}

TEST(SessionKeys, ASeekKeepsOnlyTheKeysBeforeItsTarget) {
    const std::vector<TimedKey> keys = {{1, {}}, {5, {}}, {5, {}}, {9, {}}};
    // The bound is strict: both keys at 5 go and only the one at 1 stays. With a target of 6 both
    // keys at 5 are kept.
    EXPECT_EQ(keysBefore(keys, 5).size(), 1u);
    EXPECT_EQ(keysBefore(keys, 6).size(), 3u);
    EXPECT_EQ(keysBefore(keys, 0).size(), 0u);
}

TEST(SessionKeys, ABranchAfterAFrameHasReceivedTheKeysAtOrBeforeIt) {
    const std::vector<TimedKey> keys = {{4, {}}, {5, {}}, {6, {}}};
    // Here the bound is inclusive, unlike keysBefore: the key at 5 counts as received by the frame
    // at 5.
    const KeysAtFrame split = splitAfterFrame(keys, 5);
    ASSERT_EQ(split.received.size(), 2u);
    EXPECT_EQ(split.received.back().time_ns, 5);
    ASSERT_EQ(split.to_come.size(), 1u);
    EXPECT_EQ(split.to_come.front().time_ns, 6);
    // With no frame shown yet nothing has been received, so all three keys are still to come.
    EXPECT_EQ(splitAfterFrame(keys, std::nullopt).to_come.size(), 3u);
}

TEST(SessionKeys, TwoTimelinesPartAtTheirFirstKeyNotShared) {
    const KeyEvent a{KeyKind::Character, 'a'};
    const KeyEvent b{KeyKind::Character, 'b'};
    const std::vector<TimedKey> base = {{2, a}, {7, a}};
    struct Case {
        std::vector<TimedKey> other;
        std::optional<std::int64_t> parted;
    };
    // The expected time is the earlier of the two keys at the first position where the lists
    // differ: 7a against 8a gives 7, and 7a against 5b gives 5. Where one list has run out, it is
    // the other's next key, so the empty list parts at 2. Equal lists give nullopt.
    for (const Case& c : {Case{base, std::nullopt}, Case{{{2, a}}, 7}, Case{{{2, a}, {7, a}, {9, b}}, 9},
                          Case{{{2, a}, {5, b}, {7, a}}, 5}, Case{{{2, a}, {7, b}}, 7},
                          Case{{{2, a}, {8, a}}, 7}, Case{{}, 2}}) {
        EXPECT_EQ(firstDifference(base, c.other), c.parted);
        // Swapping the lists must not change the answer.
        EXPECT_EQ(firstDifference(c.other, base), c.parted);
    }
}

class SessionRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(DV_BINARY_DIR) / "session_tests" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files of an earlier run must go first, or a stale recording or session could stand in
        // for one the player failed to write.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The player's status and its stderr.
    std::pair<int, std::string> run(const std::string& args) const {
        // The shell splits args, so '' passes an empty argument and anything special to the shell
        // needs quoting. Each run overwrites err.txt.
        const std::string command = std::string(DV_PLAYER) + " " + args + " 2>" + path("err.txt");
        const int raw = std::system(command.c_str());
        std::ifstream in(path("err.txt"));
        // Gives -1 when there was no normal exit, which matches no status the tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    }
    fs::path dir_;
};

TEST_F(SessionRun, ASavedSessionReplaysToTheSameFramesAndSoundAndStartAtGivesTheirTail) {
    // Keys that reach every scene, the credit and a halt among them.
    const auto [saved, saved_err] =
        run("--headless --quiet --keys 3:?,6:pause,7:x,12:space,30:q,40:space,50:space --seed 11 "
            "--save-session " + path("run.session") + " --record " + path("run.mkv"));
    ASSERT_EQ(saved, 0) << saved_err;
    EXPECT_NE(saved_err.find("saved the session to " + path("run.session")), std::string::npos) << saved_err;
    // Neither --keys nor --seed is given here: both have to come from the saved session.
    const auto [replayed, replay_err] =
        run("--headless --quiet --session " + path("run.session") + " --record " + path("replay.mkv"));
    ASSERT_EQ(replayed, 0) << replay_err;
    const auto [tail, tail_err] = run("--headless --quiet --session " + path("run.session") +
                                      " --start-at 20 --record " + path("tail.mkv"));
    ASSERT_EQ(tail, 0) << tail_err;

    const auto whole = test::decode(path("run.mkv"));
    const auto replay = test::decode(path("replay.mkv"));
    // Keeps two empty recordings from passing as equal, and guarantees that frame 1200 exists for
    // the comparisons below.
    ASSERT_GT(whole.frames.size(), 2000u);
    EXPECT_TRUE(whole.frames == replay.frames);
    EXPECT_TRUE(whole.samples == replay.samples);

    // From the frame at 20 s (frame number 1200) on, the sound from 20 s.
    const auto part = test::decode(path("tail.mkv"));
    ASSERT_EQ(part.frames.size(), whole.frames.size() - 1200);
    EXPECT_TRUE(std::equal(part.frames.begin(), part.frames.end(), whole.frames.begin() + 1200));
    // There are 800 samples for each step from one frame to the next, so one stretch fewer than
    // there are frames: 1201 frames would have 1200 * 800 = 960'000 samples.
    ASSERT_EQ(part.samples.size(), (part.frames.size() - 1) * 800);
    EXPECT_TRUE(std::equal(part.samples.begin(), part.samples.end(), whole.samples.begin() + 1200 * 800));
}

TEST_F(SessionRun, BadSessionsAndAStartPastTheEndSayWhatIsWrongInOneLineAndExitTwo) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the player opens it.
    std::ofstream(path("new.session")) << "dangavilkiai session 7\nstart-time 21:00:00\n";
    std::ofstream(path("bad.session")) << "dangavilkiai session 1\nstart-time 21:00:00\nkey 1 shift\n";
    // The case that adds --keys to bad.session expects the complaint about the options, so that
    // check has to come before the file's own error.
    const std::pair<std::string, std::string> cases[] = {
        {"--headless --session " + path("new.session"),
         path("new.session") + ":1: session format version 7 is newer than this player reads (1)"},
        {"--headless --session " + path("bad.session"), path("bad.session") + ":3: 'shift' is not a key"},
        {"--headless --session " + path("missing.session"),
         path("missing.session") + ": cannot read the session file: No such file or directory"},
        {"--headless --session " + dir_.string(), dir_.string() + ": is a folder, not a session file"},
        {"--headless --session " + path("bad.session") + " --keys 1:a", "--keys does not go with --session"},
        {"--headless --quiet --save-session " + path("missing/x.session"),
         path("missing/x.session") + ": the folder " + path("missing") + " does not exist"},
        {"--headless --quiet --keys '' --start-at 100",
         "--start-at 100.000 s is past the end of the run (its last frame is at 60.000 s)"},
    };
    for (const auto& [args, expected] : cases) {
        const auto [status, err] = run(args);
        EXPECT_EQ(status, 2) << args;
        EXPECT_EQ(err.find("dangavilkiai: " + expected), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(SessionRun, ASaveThatCannotBeWrittenSaysSoInOneLineExitsOneAndLeavesNoFile) {
    // Three hundred keys make a file of some 5 KB; the player may write 2 KB
    // (past that a write fails as on a full disk), its one-line message included.
    std::string keys;
    // Times rise from 0.001 to 0.299 s in order, each entry leaving a trailing comma for the keys
    // added next.
    for (int i = 1; i < 300; ++i) keys += std::to_string(i / 1000.0) + ":a,";
    keys += "1:space,2:space,3:space";
    const fs::path err = dir_ / "err.txt";
    // Started through Child rather than run(), which has no way to set a file size limit. The
    // arguments go straight to exec, with no shell between.
    test::Child player({.argv = {DV_PLAYER, "--headless", "--quiet", "--keys", keys, "--save-session",
                                 path("run.session")},
                        .stderr_path = err,
                        .file_size_limit_bytes = 2048});
    EXPECT_TRUE(test::exitedWith(player.waitFor(std::chrono::seconds(120)), 1));
    const std::string message = test::slurp(err);
    EXPECT_TRUE(message.starts_with("dangavilkiai: " + path("run.session") + ": ")) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // Only the stderr file may remain, so a half-written session or a temporary file under any
    // other name fails the test.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path(), err) << "left behind";
    }
}

TEST_F(SessionRun, SigintSavesTheSessionWithTheKeysSoFar) {
    const std::string session = path("halted.session");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The last key lies more than 31 years into the run, so it must not turn up in the saved
        // session. The closing null is cast because a variadic call does not convert it to a
        // pointer type.
        execl(DV_PLAYER, DV_PLAYER, "--headless", "--quiet", "--keys", "0.5:a,1:pause,999999999:b",
              "--save-session", session.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stream buffers copied from
        // the test process, and 127 fails the status check below.
        _exit(127);
    }
    // The signal has to land after the run has played past the pause at 1 s; the key count and the
    // end time below depend on that.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    int raw = 0;
    waitpid(child, &raw, 0);
    // A player killed outright by SIGINT fails here: it has to catch the signal, save and exit
    // normally.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const Session saved = readSessionFile(session);
    ASSERT_EQ(saved.keys.size(), 2u);
    EXPECT_EQ(saved.keys[1].key.kind, KeyKind::Halt);
    // No start time was given on the command line, so this is the player's own: 21:00:00.
    EXPECT_EQ(saved.start_time_of_day_ns, 21LL * 3600 * 1'000'000'000);
    // No seed was given either, yet the session must hold one for a replay to repeat the run.
    EXPECT_TRUE(saved.seed);
    // A missing end counts as 0 and fails; a present one must lie beyond the pause at 1 s.
    EXPECT_GT(saved.end_ns.value_or(0), 1'000'000'000);
}

}  // namespace
}  // namespace dv
