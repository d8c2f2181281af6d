// The command line: options, key timelines, and the player's exit statuses and
// outputs run end to end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "cli/config_file.h"
#include "cli/options.h"
#include "platform/message_text.h"
#include "session/key_timeline.h"
#include "support/child_process.h"
#include "support/png_reader.h"

namespace dv {
namespace {

namespace fs = std::filesystem;

// Passes no config lines, so the tests that use it see the effect of the arguments alone.
Options parse(std::vector<std::string> args) { return parseOptions(args); }

TEST(Options, ReadsValuesInBothGnuForms) {
    // The two forms, a value after = and a value as the next argument, are mixed on purpose in one
    // call. --screenshot comes once in each form, and both must be kept in the order given.
    const Options a = parse({"--headless", "--speed=2.5", "--seed", "42", "--start-time",
                             "23:59:59.25", "--screenshot", "12.5:shot.png", "--screenshot=1:b.png",
                             "--record", "out/", "--trace=t.txt", "--quiet", "--video-scale", "4",
                             "--video-chroma=444", "--speaker", "raw", "--volume=40"});
    EXPECT_EQ(a.mode, Options::Mode::Headless);
    EXPECT_EQ(a.speed, 2.5);
    EXPECT_EQ(a.seed, 42u);
    // 23:59:59.25 is 86,399.25 s after midnight, so the fraction has to survive the change to
    // nanoseconds.
    EXPECT_EQ(a.start_time_of_day_ns, 86'399'250'000'000);
    ASSERT_EQ(a.screenshots.size(), 2u);
    EXPECT_EQ(a.screenshots[0].time_ns, 12'500'000'000);
    EXPECT_EQ(a.screenshots[0].path, "shot.png");
    EXPECT_EQ(a.records, std::vector<std::string>{"out/"});
    EXPECT_EQ(a.trace_path, "t.txt");
    EXPECT_TRUE(a.quiet);
    EXPECT_FALSE(a.keys);  // the built-in timeline
    EXPECT_EQ(a.video.scale, 4);
    EXPECT_EQ(a.video.chroma, Chroma::Yuv444);
    EXPECT_EQ(a.sound.voicing, Voicing::Raw);
    EXPECT_EQ(a.sound.volume_percent, 40);
    const Options defaults = parse({});
    EXPECT_EQ(defaults.fit, dv::Fit::Sharp);
    EXPECT_EQ(defaults.look, dv::Look::Plain);
    EXPECT_EQ(defaults.video.look, dv::Look::Plain);
    const Options looks = parse({"--fit=integer", "--look", "crt", "--video-look", "crt"});
    EXPECT_EQ(looks.fit, dv::Fit::Integer);
    EXPECT_EQ(looks.look, dv::Look::Crt);
    EXPECT_EQ(looks.video.scale, 4) << "the look's default scale";
    // A scale that is given wins over the default of the look: crt alone takes 4, crt with 3 keeps
    // 3, and the plain look below takes 2.
    EXPECT_EQ(parse({"--video-look", "crt", "--video-scale", "3"}).video.scale, 3);
    EXPECT_EQ(defaults.video.scale, 2);
    EXPECT_EQ(defaults.video.chroma, Chroma::Yuv420);
    EXPECT_EQ(defaults.sound.voicing, Voicing::Cone);
    EXPECT_EQ(defaults.sound.volume_percent, 100);

    const Options r = parse({"replay", "s.txt", "--png", "o.png", "--wav=o.wav", "--keys", ""});
    EXPECT_EQ(r.mode, Options::Mode::Replay);
    EXPECT_EQ(r.script_path, "s.txt");
    EXPECT_EQ(r.png_path, "o.png");
    EXPECT_EQ(r.wav_path, "o.wav");
    // An empty --keys is a timeline without keys, which is not the same as no --keys at all:
    // above, the optional itself is empty and the built-in timeline applies.
    ASSERT_TRUE(r.keys);
    EXPECT_TRUE(r.keys->empty());

    EXPECT_EQ(parse({}).mode, Options::Mode::Window);
    // Help wins over the other modes and options as long as their values are valid; the table of
    // bad options below shows that --help with a speed of 0 is still an error.
    EXPECT_EQ(parse({"--scale", "3", "--speed", "9", "--help"}).mode, Options::Mode::Help);

    // Keys by code, as session files write them; endings in any case; `--`
    // ends the options.
    const Options coded = parse({"--keys", "1:char:255,2:scan:72", "--screenshot", "1:A.PNG"});
    // The size is checked with ASSERT because the lines after it index into the list. 255 is the
    // highest code a char entry takes, as char:256 is refused below, and scan:72 is the code that
    // the name up stands for.
    ASSERT_EQ(coded.keys->size(), 2u);
    EXPECT_EQ(coded.keys->at(0).key.code, 255);
    EXPECT_EQ(coded.keys->at(1).key.kind, KeyKind::Extended);
    EXPECT_EQ(coded.keys->at(1).key.code, 72);
    EXPECT_EQ(parse({"replay", "--png", "o.png", "--", "--odd"}).script_path, "--odd");

    // The window's options given to a headless run (not those of the config
    // file, which holds them for every run) are named as doing nothing.
    const Options headless = parseOptions({"--headless", "--scale", "3", "--output-dir", "d", "--mute"},
                                          {{"c.conf", 1, "fullscreen", std::nullopt}});
    // The names come in the order given and without their values. fullscreen from the config line
    // is absent from the list.
    EXPECT_EQ(headless.no_effect, (std::vector<std::string>{"--scale", "--output-dir", "--mute"}));
    EXPECT_TRUE(parse({"--scale", "3"}).no_effect.empty());
}

TEST(Options, ABadOneNamesItself) {
    struct Case {
        std::vector<std::string> args;
        const char* names;
    };
    // A row passes when its text occurs anywhere in the message, so a row with only the option's
    // name leaves the wording free, while a longer one pins it. Many values sit just past a limit:
    // 4294967296 is 2 to the 32nd, one more than a 32-bit seed can hold, 101 follows a volume of
    // 100, and 1.0000000001 has ten decimals where nine are the most.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--speed", "0"}, "--speed"},
        {{"--speed=fast"}, "--speed"},
        {{"--speed"}, "--speed needs a value"},
        {{"--start-time", "24:00:00"}, "--start-time"},
        {{"--start-time", "9:00:00"}, "--start-time"},
        {{"--start-time", "21:00:00."}, "--start-time"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--video-scale", "5"}, "--video-scale: '5' is not a whole number from 1 to 4"},
        {{"--video-scale", "0"}, "--video-scale"},
        {{"--video-chroma", "422"}, "--video-chroma: '422' is not 420 or 444"},
        {{"--video-look", "tv"}, "--video-look: 'tv' is not plain or crt"},
        {{"--video-look", "crt", "--video-scale", "2"}, "--video-look crt needs --video-scale 3 or 4 (not 2)"},
        {{"--fit", "stretch"}, "--fit: 'stretch' is not sharp or integer"},
        {{"--look", "crt3"}, "--look: 'crt3' is not plain or crt"},
        {{"--speaker", "loud"}, "--speaker: 'loud' is not raw or cone"},
        {{"--volume", "101"}, "--volume: '101' is not a whole number from 0 to 100"},
        {{"--volume", "-1"}, "--volume"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--screenshot", "soon.png"}, "--screenshot"},
        {{"--screenshot", "1:"}, "--screenshot"},
        {{"--keys", "12:space,40"}, "'40' is not SECONDS:KEY"},
        {{"--keys", "x:space"}, "'x' is not a number of seconds"},
        {{"--keys", "-1:a"}, "--keys"},
        {{"--keys", "1:shift"}, "'shift' is not a key"},
        {{"--keys", "1:a,,2:b"}, "--keys"},
        {{"--png", "a.png"}, "--png goes only with replay"},
        {{"replay", "s", "--record", "a.wav"}, "--record does not go with replay"},
        {{"replay"}, "replay needs a SCRIPT"},
        {{"replay", "s", "t"}, "unexpected argument 't'"},
        {{"play"}, "unexpected argument 'play'"},
        {{"--start-at", "soon"}, "--start-at"},
        {{"--session", "s", "--seed", "1"}, "--seed does not go with --session"},
        {{"replay", "s", "--save-session", "t"}, "--save-session does not go with replay"},
        {{"replay", "s"}, "replay writes nothing without --png, --wav or --trace"},
        {{"replay", "s", "--png", "o.jpg"}, "--png: 'o.jpg' does not end in .png"},
        {{"replay", "s", "--wav", "o.mp3"}, "--wav: 'o.mp3' does not end in .wav"},
        {{"--screenshot", "1:x.jpg"}, "--screenshot: 'x.jpg' does not end in .png"},
        {{"--bogus", "--version"}, "unknown option '--bogus'"},
        {{"--help", "--speed", "0"}, "--speed"},
        {{"--", "--headless"}, "unexpected argument '--headless'"},
        {{"--speed", "1e2"}, "--speed: '1e2' is not a number from 0.01 to 100 (digits, with a fraction"},
        {{"--speed", "nan"}, "--speed"},
        {{"--speed", "-1"}, "--speed"},
        {{"--start-at", "1e1"}, "--start-at: '1e1' is not a number of seconds (digits, with at most nine"},
        {{"--start-at", "1.0000000001"}, "--start-at"},
        {{"--start-time", "-1:00:00"}, "--start-time"},
        {{"--start-time", "00:-1:30"}, "--start-time"},
        {{"--start-time", "21:00:5x"}, "--start-time"},
        {{"--scale", "3x"}, "--scale: '3x'"},
        {{"--scale", "+3"}, "--scale"},
        {{"--seed", "7x"}, "--seed"},
        {{"--keys", "1:char:256"}, "'char:256' is not a key"},
        {{"--keys", "1:scan:x"}, "'scan:x' is not a key"},
        {{"--session", "s", "--speed", "2"}, "--speed does not go with --session"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.args);
            // Reached only when parse did not throw. ADD_FAILURE records the failure without
            // leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << c.args[0];
        } catch (const OptionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos)
                << c.args[0] << " -> " << error.what();
        }
    }
}

TEST(ConfigFile, SetsWhatTheCommandLineLeavesAndTheCommandLineWins) {
    // A line is its file, its line number, the option's name without dashes and its value; a
    // switch such as mute has no value, which is nullopt and not an empty string.
    const std::vector<ConfigLine> config = {
        {"c.conf", 1, "scale", "3"}, {"c.conf", 2, "mute", std::nullopt},
        {"c.conf", 3, "output-dir", "/tmp/videos"}, {"c.conf", 4, "speed", "2"},
        {"c.conf", 5, "fit", "integer"}, {"c.conf", 6, "look", "crt"}};
    const Options from_file = parseOptions({}, config);
    EXPECT_EQ(from_file.scale, 3);
    EXPECT_EQ(from_file.fit, dv::Fit::Integer);
    EXPECT_EQ(from_file.look, dv::Look::Crt);
    EXPECT_EQ(parseOptions({"--look", "plain"}, config).look, dv::Look::Plain);
    EXPECT_TRUE(from_file.mute);
    EXPECT_EQ(from_file.output_dir, "/tmp/videos");
    EXPECT_EQ(from_file.speed, 2);
    // The command line wins option by option: scale goes from 3 to 2 and speed from 2 to 0.5, one
    // in each of the two forms.
    const Options overridden = parseOptions({"--scale", "2", "--speed=0.5"}, config);
    EXPECT_EQ(overridden.scale, 2);
    EXPECT_EQ(overridden.speed, 0.5);
    // A window setting in the file does not stop a replay.
    EXPECT_EQ(parseOptions({"replay", "s.txt", "--png", "s.png"}, config).mode, Options::Mode::Replay);
}

TEST(ConfigFile, ABadLineNamesItsFileAndLine) {
    struct Case {
        ConfigLine line;
        const char* says;
    };
    // A bad name or a missing value is reported under the bare name as the file has it, while a
    // bad value is reported under the dashed option name, after the same file and line. record and
    // headless are real options that a config file may not set.
    const Case cases[] = {
        {{"c.conf", 3, "bogus", std::nullopt}, "c.conf:3: unknown option 'bogus'"},
        {{"c.conf", 4, "scale", "0"}, "c.conf:4: --scale: '0' is not a whole number"},
        {{"c.conf", 5, "scale", std::nullopt}, "c.conf:5: 'scale' needs a value"},
        {{"c.conf", 6, "mute", "yes"}, "c.conf:6: 'mute' takes no value"},
        {{"c.conf", 7, "record", "x.mp4"}, "c.conf:7: 'record' belongs on the command line"},
        {{"c.conf", 8, "headless", std::nullopt}, "c.conf:8: 'headless' belongs on the command line"},
    };
    for (const Case& c : cases) {
        try {
            parseOptions({}, {c.line});
            ADD_FAILURE() << "accepted: " << c.line.name;
        } catch (const OptionError& error) {
            // Position 0 means that the message begins with this text, so the file and line have
            // to come first; what follows the text is left open.
            EXPECT_EQ(std::string(error.what()).find(c.says), 0u) << error.what();
        }
    }
}

TEST(ConfigFile, ReadsOptionLinesSkipsCommentsAndStartsTildeAtHome) {
    const fs::path folder = fs::path(DV_BINARY_DIR) / "cli_tests" / "config_file";
    // Files of an earlier run would still be here, since the folder lies in the build tree and
    // keeps its name.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "dangavilkiai.conf";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // file is read. Opening it again further down empties the file first, so each part of the test
    // sees only its own lines.
    std::ofstream(file) << "# settings\n\n  scale = 3 \nfullscreen\noutput-dir=~/Videos\n";
    const std::vector<ConfigLine> lines = readConfigFile(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[0].name, "scale");
    // The blanks before the name, around the equals sign and at the end of the line are no part of
    // the name or the value.
    EXPECT_EQ(lines[0].value, "3");
    EXPECT_EQ(lines[1].value, std::nullopt);
    EXPECT_EQ(lines[2].value, std::string(std::getenv("HOME")) + "/Videos");

    // A byte-order mark, as editors may write, is no part of the first line.
    std::ofstream(file) << "\xEF\xBB\xBFquiet\n";
    ASSERT_EQ(readConfigFile(file).size(), 1u);
    EXPECT_EQ(readConfigFile(file)[0].name, "quiet");

    std::ofstream(file) << "scale=2\n--mute\n";
    try {
        readConfigFile(file);
        ADD_FAILURE() << "a line with dashes was accepted";
    } catch (const OptionError& error) {
        EXPECT_EQ(std::string(error.what()).find(file.string() + ":2: '--mute' is not an option"), 0u)
            << error.what();
    }
    // A missing file counts as one without settings, since a config is optional. A folder at the
    // same place is an error, as the next check shows.
    EXPECT_TRUE(readConfigFile(folder / "missing.conf").empty());
    try {
        readConfigFile(folder);
        ADD_FAILURE() << "a folder was read as a config file";
    } catch (const OptionError& error) {
        EXPECT_EQ(std::string(error.what()), folder.string() + ": is a folder, not a config file");
    }
}

TEST(ConfigFile, IsLookedForInAnAbsoluteXdgConfigHomeElseInHome) {
    // Copies the value into a string, because the pointer from getenv may no longer hold it once
    // setenv has changed the variable.
    const auto setting = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> xdg = setting("XDG_CONFIG_HOME");
    const std::optional<std::string> home = setting("HOME");
    // The environment belongs to the whole test process, so what is set here would reach later
    // tests if it were not put back. The checks up to the loop that restores it are EXPECT and not
    // ASSERT, since an ASSERT that fails would return before that loop.
    setenv("HOME", "/home/h", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(configFilePath(), fs::path("/cfg/dangavilkiai/dangavilkiai.conf"));
    // A relative one is ignored, as the XDG rules ask.
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(configFilePath(), fs::path("/home/h/.config/dangavilkiai/dangavilkiai.conf"));
    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", xdg}, std::pair{"HOME", home}}) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            // A variable that was not set is removed again and not set to an empty text, as getenv
            // tells the two apart.
            unsetenv(name);
        }
    }
}

TEST(ErrorLine, EscapesControlCharactersAndCutsLongTextAtACharacter) {
    // The length 9 is needed because the text holds a zero byte, at which a string built from the
    // literal alone would end after the a. The last two bytes are one UTF-8 letter and pass
    // unchanged, while the control characters before them are escaped.
    EXPECT_EQ(messageText(std::string("a\0b\n\t\x1b\x7f\xC5\xA1", 9)), "a\\0b\\n\\t\\x1B\\x7F\xC5\xA1");
    // Cut at 5 bytes, the two-byte letter that straddles it is left whole out.
    EXPECT_EQ(messageText("abcd\xC5\xA1z", 5), "abcd...");
    // Of 300 letters 200 are kept, and the dots that mark the cut stand inside the closing quote.
    EXPECT_EQ(inQuotes(std::string(300, 'x')), "'" + std::string(200, 'x') + "...'");
}

TEST(KeyTimeline, NamesEveryKeyTheShowCanGet) {
    struct Case {
        const char* name;
        KeyEvent key;
    };
    const auto ch = [](int code) { return KeyEvent{KeyKind::Character, static_cast<std::uint8_t>(code)}; };
    const auto ex = [](int code) { return KeyEvent{KeyKind::Extended, static_cast<std::uint8_t>(code)}; };
    // Names of more than one character are taken in either case, as f1 and F10 show, while a
    // single character stands for itself, so A stays a capital. A comma parts the entries of a
    // timeline, which is why it has a name. Ctrl with a letter gives the letter's place in the
    // alphabet, 1 for A and 26 for z. The function keys run from 59 to 68 for F1 to F10, but F11
    // goes on at 133.
    const Case cases[] = {
        {"?", ch('?')},          {"A", ch('A')},         {":", ch(':')},
        {"space", ch(' ')},      {"enter", ch(13)},      {"esc", ch(27)},
        {"tab", ch(9)},          {"backspace", ch(8)},   {"comma", ch(',')},
        {"colon", ch(':')},      {"f1", ex(59)},         {"F10", ex(68)},
        {"f11", ex(133)},        {"f12", ex(134)},       {"up", ex(72)},
        {"down", ex(80)},        {"left", ex(75)},       {"right", ex(77)},
        {"home", ex(71)},        {"end", ex(79)},        {"pgup", ex(73)},
        {"pgdn", ex(81)},        {"ins", ex(82)},        {"del", ex(83)},
        {"ctrl+A", ch(1)},       {"ctrl+z", ch(26)},     {"ctrl+break", {KeyKind::Break, 0}},
        {"ctrl+numlock", {KeyKind::Halt, 0}},            {"pause", {KeyKind::Halt, 0}},
    };
    for (const Case& c : cases) {
        const std::optional<KeyEvent> key = parseKeyName(c.name);
        // Stops here on an unknown name, since the next lines read the key out of the optional.
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->kind, c.key.kind) << c.name;
        EXPECT_EQ(key->code, c.key.code) << c.name;
    }
}

TEST(KeyTimeline, KeepsExactTimesInOrder) {
    // The entries are given out of time order, so the result shows both the sorting and that it is
    // stable: b and c share 40 s and stay in that order.
    const std::vector<TimedKey> keys = parseKeyTimeline("40:b,12.000000001:a,40:c");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].time_ns, 12'000'000'001);
    EXPECT_EQ(keys[1].key.code, 'b');  // the same time keeps the given order
    EXPECT_EQ(keys[2].key.code, 'c');
}

// --- The player, end to end -------------------------------------------------------

struct Result {
    // An exit status lies between 0 and 255, so -1 matches none that a test expects and marks a
    // run that did not exit by itself.
    int status = -1;
    std::string err;
    std::string out;
};

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(DV_BINARY_DIR) / "cli_tests" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Several tests check that a file was not written, so outputs left by an earlier run have
        // to go before the player starts.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The player with its config folder in this test's folder (empty unless the
    // test writes config/dangavilkiai/dangavilkiai.conf), whatever the user has,
    // and without a display.
    Result run(const std::string& args) const {
        // The shell splits this text into words, which lets args carry several arguments but also
        // means that paths in it must hold no blanks. Each run writes over out.txt and err.txt, so
        // the result takes copies of both.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + path("config") +
                                    " " + DV_PLAYER + " " + args + " >" + path("out.txt") + " 2>" +
                                    path("err.txt");
        // std::system returns a wait status and not the exit status itself: on Linux an exit with
        // 2 arrives as 512, and WEXITSTATUS takes the 2 out of it.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(path("err.txt")), read(path("out.txt"))};
    }

    // A file that cannot be opened reads as empty text. The test that polls the progress lines
    // relies on this, since it may read before the player has written anything.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Opening the stream creates the file but not its folder, so a test that writes a config has
    // to create the config folder first.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name)) << text;
    }

    fs::path dir_;
};

TEST_F(Player, HelpListsEveryOptionAndTheReferenceTimeline) {
    const Result result = run("--help");
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--headless", "--keys", "--start-time", "--seed", "--speed",
                               "--screenshot", "--record", "--trace", "--quiet", "--scale",
                               "--fullscreen", "--mute", "--png", "--wav", "--version", "--video-scale",
                               "--video-chroma", "--speaker", "--volume", ".webm", ".framemd5", "--session",
                               "--save-session", "--start-at", "Ctrl+F6",
                               "12:space,40:space,50:space"}) {
        // Only the presence of each text in the standard output counts, not its place. The list
        // goes beyond options to file endings, a key of the window and the whole built-in
        // timeline.
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

TEST_F(Player, BadOptionsAndUnwritableOutputsExitTwoBeforeTheShow) {
    for (const std::string& args :
         {std::string("--speed nope"), std::string("--headless --keys 1:nokey"),
          "--headless --screenshot 1:" + path("missing/x.png"),
          "--headless --record " + path("x.unknown"), "--headless --trace " + path("no/t.txt")}) {
        const Result result = run(args);
        // These faults differ in kind, a bad value, a bad key, a missing folder and an unknown
        // ending, yet they share the status 2. A fault met while a script plays gives 1 instead.
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_FALSE(result.err.empty()) << args;
    }
}

TEST_F(Player, ABadConfigLineStopsTheRunUnlessTheConfigIsSkipped) {
    fs::create_directories(dir_ / "config/dangavilkiai");
    const std::string conf = path("config/dangavilkiai/dangavilkiai.conf");
    write("config/dangavilkiai/dangavilkiai.conf", "# mine\nquiet\nscale=99\n");
    const Result bad = run("--headless --screenshot 1:" + path("a.png"));
    EXPECT_EQ(bad.status, 2);
    // rfind with position 0 looks at the start of the text only, so this is a test for a prefix.
    EXPECT_EQ(bad.err.rfind("dangavilkiai: " + conf + ":3: --scale: '99'", 0), 0u) << bad.err;
    EXPECT_FALSE(fs::exists(path("a.png")));

    // The same run without the config file. --quiet now has to come from the command line, and
    // since the picture was just shown to be absent, finding it afterwards proves that this run
    // wrote it.
    const Result skipped = run("--no-config --headless --quiet --screenshot 1:" + path("a.png"));
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_TRUE(fs::exists(path("a.png")));
    // --help needs no config.
    EXPECT_EQ(run("--help").status, 0);
}

TEST_F(Player, SaysEachErrorInOneLineNamingItsCauseAndExitsWithItsStatus) {
    write("ok.txt", "setDisplayMode\n");
    write("bad.txt", "setDisplayMode\nfillBox 1 2 3\n");
    struct Case {
        std::string args;
        int status;
        std::string says;  // after "dangavilkiai: "
    };
    // Status 2 goes with bad arguments, scripts and output paths, 1 with a window that cannot
    // open, and 0 with a mere notice about a run that still plays. In the row with the long
    // timeline, 3700 s are 61 min 40 s, which the notice gives as 1 h 2 min.
    const Case cases[] = {
        {"replay " + dir_.string() + " --png " + path("x.png"), 2, dir_.string() + ": is a folder, not a script"},
        {"replay " + path("missing.txt") + " --png " + path("x.png"), 2,
         path("missing.txt") + ": cannot read the script: No such file or directory"},
        {"replay " + path("ok.txt"), 2, "replay writes nothing without --png, --wav or --trace"},
        {"replay " + path("bad.txt") + " --png " + path("x.png"), 2, path("bad.txt") + ":2: fillBox needs its y2"},
        {"--bogus --version", 2, "unknown option '--bogus'"},
        {"--headless --start-at 1e1", 2, "--start-at: '1e1' is not a number of seconds"},
        {"--headless --screenshot 1:" + path("x.jpg"), 2, "--screenshot: '" + path("x.jpg") + "' does not end in .png"},
        // One wording for a missing folder, whichever output.
        {"--headless --record " + path("missing/x.gif"), 2,
         path("missing/x.gif") + ": the folder " + path("missing") + " does not exist"},
        {"--headless --trace " + path("missing/t.txt"), 2,
         path("missing/t.txt") + ": the folder " + path("missing") + " does not exist"},
        // Options that ask for a window where none can open.
        {"--scale 2", 1, "no display"},
        {"--headless --quiet --keys 0.5:a --scale 3 --mute", 0,
         "--scale, --mute have no effect in a headless run"},
        {"--headless --quiet --keys 0:pause,3700:a", 0,
         "this run plays about 1 h 2 min of virtual time (its last key comes at 3700.000 s)"},
        {"--headless --quiet --keys 0.5:a --record " + path("x.WAV"), 0, "the key timeline is spent"},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.args << ": " << result.err;
        // The first line must start with the expected text. The loop below then holds every
        // further line to the same prefix, so that a message cannot spill over onto a bare line.
        EXPECT_EQ(result.err.rfind("dangavilkiai: " + c.says, 0), 0u) << c.args << ": " << result.err;
        std::istringstream lines(result.err);
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("dangavilkiai: ", 0), 0u) << line;
    }
    // The last row wrote this file, which shows that the ending is accepted in capitals. More than
    // 44 bytes means that samples follow the WAV header.
    EXPECT_GT(fs::file_size(path("x.WAV")), 44u);

    // Makes a folder where the config file belongs. It has to come after the table, because the
    // runs above use the same config path and would stop at it.
    fs::create_directories(dir_ / "config/dangavilkiai/dangavilkiai.conf");
    const Result folder = run("--headless");
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "dangavilkiai: " + path("config/dangavilkiai/dangavilkiai.conf") +
                              ": is a folder, not a config file; see dangavilkiai --help\n");
}

TEST_F(Player, ReplayWritesTheFinalFrameAsAnIndexedPng) {
    // The colour number packs one component to a byte with red lowest: 40 + 50 * 256 + 63 * 65536
    // = 4141608. The text after the # sign on that line is a comment of the script.
    write("ok.txt", "setDisplayMode\nsetPaletteEntry 1 4141608 # light blue\n"
                    "fillBox 0 0 639 479 1\nplayTone 440 1\n");
    const Result result = run("replay " + path("ok.txt") + " --png " + path("ok.png") + " --wav " +
                              path("ok.wav"));
    ASSERT_EQ(result.status, 0) << result.err;
    const std::optional<test::IndexedImage> image = test::readIndexedPng(path("ok.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    // The full palette is expected even though the script sets one entry. A component is scaled by
    // 255/63 and rounded: 50 gives 202.4 and so 202, where repeating its upper bits would give
    // 203.
    ASSERT_EQ(image->palette.size(), 16u);
    // Red 40, green 50, blue 63 spread from 6 to 8 bits.
    EXPECT_EQ(image->palette[1], (std::array<std::uint8_t, 3>{162, 202, 255}));
    EXPECT_GT(fs::file_size(path("ok.wav")), 44u);
}

TEST_F(Player, ReplayReportsTheLineOfAFaultOrAMalformedLine) {
    write("fault.txt", "setDisplayMode\n\nplayTone 20 1\n");
    const Result fault = run("replay " + path("fault.txt") + " --png " + path("fault.png"));
    EXPECT_EQ(fault.status, 1);
    EXPECT_EQ(fault.err, "dangavilkiai: " + path("fault.txt") + ":3: Illegal function call\n");
    // A run that ends in a fault leaves no picture behind, not even one of the frame reached.
    EXPECT_FALSE(fs::exists(path("fault.png")));

    write("bad.txt", "setDisplayMode\n# fine\nplotPoint 1\n");
    const Result bad = run("replay " + path("bad.txt") + " --wav " + path("bad.wav"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "dangavilkiai: " + path("bad.txt") + ":3: plotPoint needs its y\n");
}

TEST_F(Player, TheSameSettingsGiveTheSameBytes) {
    write("tones.txt", "setDisplayMode\nfillBox 5 5 100 100 4\nplayTone 4000 0.3\nplayTone 50 3\n"
                       "pauseSeconds 1\nprintText \"x\" 1\n");
    std::string first[2];
    // Each round puts its number in front of its file names, so the second does not write over the
    // first. A replay and a show with a fixed seed are both repeated, and their pictures and
    // sounds are joined into one text for each round.
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        const Result replay = run("replay " + path("tones.txt") + " --png " + path(n + ".png") +
                                  " --wav " + path(n + ".wav") + " --keys 0.5:a");
        const Result headless = run("--headless --seed 3 --record " + path(n + "-show.wav") +
                                    " --screenshot 0:" + path(n + "-show.png"));
        ASSERT_EQ(replay.status, 0) << replay.err;
        ASSERT_EQ(headless.status, 0) << headless.err;
        first[i] = read(path(n + ".png")) + read(path(n + ".wav")) + read(path(n + "-show.wav")) +
                   read(path(n + "-show.png"));
    }
    // A missing file reads as empty, so equality alone would also hold for two rounds that wrote
    // nothing.
    EXPECT_FALSE(first[0].empty());
    EXPECT_EQ(first[0], first[1]);
}

TEST_F(Player, AnInterruptEndsTheRunWithItsRecordingFinished) {
    // A halt whose key comes only after a day keeps the run going until the signal.
    const std::string wav = path("interrupted.wav");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // execl returns only when the player could not be started. The child then leaves through
    // _exit, which skips the exit handlers and buffered output it copied from the test process,
    // and the 127 fails the status check below.
    if (child == 0) {
        execl(DV_PLAYER, DV_PLAYER, "--headless", "--keys", "0:pause,86400:a", "--record",
              wav.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Gives the player time to start. A process that SIGINT ends by its default action has not
    // exited, so WIFEXITED below passes only if the player took the signal and ended by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGINT);
    int raw = 0;
    waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::string bytes = read(wav);
    ASSERT_GE(bytes.size(), 44u);
    // Reads four bytes with the lowest first, by going from the last byte down and shifting. The
    // cast to an unsigned byte matters: a negative char would widen with its upper bits set and
    // spoil the bytes already read.
    const auto le32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    // A RIFF header holds the file size less its first 8 bytes at offset 4, and the size of the
    // samples at offset 40, after which the 44-byte header ends. Both fit the file only if the
    // sizes were filled in when the recording was closed.
    EXPECT_EQ(le32(4), bytes.size() - 8);
    EXPECT_EQ(le32(40), bytes.size() - 44);
    fs::remove(wav);
}

TEST_F(Player, AnInterruptDuringTheUnseenStretchOfAStartPartWayEndsItAtOnceAfterItsProgress) {
    // Ten hours unseen before the start: the progress line counts them (a line
    // every 10 s of virtual time off a terminal) and SIGINT ends them.
    const std::string err = path("unseen.txt");
    test::Child player({.argv = {DV_PLAYER, "--headless", "--keys", "12:space,36100:a", "--start-at", "36000",
                                 "--record", path("unseen.wav")},
                        .stderr_path = err});
    // Polls for up to 5 s, 500 times 10 ms, until the progress line for 20 s appears. By then the
    // unseen stretch is surely being played, so the signal cannot arrive before it or after it.
    for (int i = 0; i < 500 && read(err).find(" 20.0 s of ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(read(err).find(" 20.0 s of "), std::string::npos) << read(err);
    // Taken before the signal is sent, so the measured time covers the whole answer. The wait
    // allows 5 s while the limit is 1 s, which lets a slow end be reported with its status and not
    // just as a timeout.
    const auto asked = std::chrono::steady_clock::now();
    kill(player.pid(), SIGINT);
    const std::optional<int> status = player.waitFor(std::chrono::seconds(5));
    const auto answered = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(test::exitedWith(status, 0)) << read(err);
    EXPECT_LT(answered, std::chrono::seconds(1)) << "the rest of the ten hours was played";
    // An interrupted run must not be reported as one whose start lies after its last frame,
    // although it too ends before any frame is shown.
    EXPECT_EQ(read(err).find("past the end"), std::string::npos) << read(err);
    // The size is that of the header alone: the recording is closed properly, but no unseen frame
    // has reached it.
    EXPECT_EQ(read(path("unseen.wav")).size(), 44u) << "a valid recording without a frame";
}

}  // namespace
}  // namespace dv
