// The machine's own behaviour: virtual time and frames, the keyboard, the DOS
// clock, the speaker, the random source and the stop path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "platform/dos_clock.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "support/scene_rig.h"
#include "support/test_host.h"

namespace dv {
namespace {

using test::character;
using test::extended;
using test::ScriptedHost;

// Drives a Machine through a ScriptedHost and checks what comes out against virtual time, so no
// test waits for real. Keys reach the machine in two ways: pressKey hands one over at once, while
// the host's script delivers each at its own time as the machine waits or polls. A test builds its
// host first and its machine on top, then reads back frames, tones, trace lines or pixels. Bounds
// of a millisecond leave room for the little time that calls themselves take.
constexpr std::int64_t ns_per_s = 1'000'000'000;
constexpr std::int64_t nine_pm_ns = 21 * 3600 * ns_per_s;

// Sets the start time and leaves the other fields at their defaults; tests that need a trace or a
// seed add it to the returned config before building the machine.
MachineConfig at(std::int64_t start_of_day_ns) {
    MachineConfig config;
    config.start_time_of_day_ns = start_of_day_ns;
    return config;
}

// Neither key comes back from readKey as text here: Break surfaces as a PlatformFault and Halt
// holds the operation that follows it.
const KeyEvent break_key{KeyKind::Break, 0};
const KeyEvent halt_key{KeyKind::Halt, 0};

TEST(Frames, ArePresentedAtEverySixtiethOfASecondOfWaiting) {
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    m.pauseSeconds(1);
    ASSERT_EQ(host.frames_presented, 60);
    // The 60th frame falls on exactly one second although 60 * 16666667 is 20 ns more, so frame
    // times must come from the frame's number and not from adding a rounded period.
    EXPECT_EQ(host.frame_times_ns.front(), 16'666'667);
    EXPECT_EQ(host.frame_times_ns.back(), ns_per_s);
}

TEST(Frames, BusyReadsMoveTimeForward) {
    // A loop that only polls the keyboard and the clock must still see the clock step.
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    std::set<float> readings;
    // The loop ends just because its two calls use up virtual time; if either polling call left
    // time standing and the other did too, it would spin forever.
    while (m.nowNs() < ns_per_s) {
        m.readKey();
        readings.insert(m.clockSeconds());
    }
    // A second holds 1193182 / 65536, about 18.2, ticks. 21:00 lies 0.34 into tick 1376412, so the
    // second crosses 18 boundaries and can show 19 different readings.
    EXPECT_GE(readings.size(), 18u);
    EXPECT_LE(readings.size(), 19u);
    EXPECT_EQ(host.frames_presented, 60);
}

TEST(DosClock, CountsTicksAndFallsBackAtMidnight) {
    struct Case {
        std::int64_t time_ns;
        std::int64_t ticks;
    };
    // Ticks are rounded down and wrap at 1573040. 75600 s is 1376412.34 ticks and gives 1376412;
    // 86400 s is 1573042.68 ticks, which leaves 2 after a full day is taken off.
    const Case cases[] = {
        {0, 0},
        {54'925'401, 0},  // a tick lasts 65536 / 1193182 s = 54925401.15 ns
        {54'925'402, 1},
        {75'600 * ns_per_s, 1'376'412},
        {86'399'853'031'642 - 1, 1'573'039},  // the day's last tick
        {86'399'853'031'642, 0},              // 1573040 ticks: midnight
        {86'400 * ns_per_s, 2},               // the counter's day is 0.147 s short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_clock::ticksAt(c.time_ns), c.ticks) << c.time_ns;
    }
}

TEST(DosClock, KeptReadingsEqualFreshOnesForwardsBackwardsAndAcrossMidnight) {
    // From 3 ticks before midnight, in steps that land on, just before and just
    // after tick boundaries, then back in time as a restored machine goes.
    const std::int64_t start = 86'399'853'031'642 - 3 * 54'925'401;
    // One clock answers the whole list in turn, so a reading wrongly carried over from the call
    // before would differ from the one worked out afresh below.
    const DosClock clock(start);
    std::vector<std::int64_t> times;
    // The step is a quarter of a tick rounded up: four make 54925404 ns against 54925401.15, so
    // the times slip slowly past the boundaries. The way back uses half a tick rounded down.
    for (std::int64_t t = 0; t < 8 * 54'925'402; t += 13'731'351) times.push_back(t);
    for (std::int64_t t = 8 * 54'925'402; t >= 0; t -= 27'462'700) times.push_back(t);
    // Either side of each tick's first nanosecond, midnight's among them.
    for (std::int64_t tick = 1'573'037; tick <= 1'573'043; ++tick) {
        // Adding the divisor less one rounds the division up: tick 1 begins at 54925401.15 ns, so
        // its first whole nanosecond is 54925402. The product reaches about 1.03e20, beyond 64
        // bits, hence the 128-bit type.
        const auto first = static_cast<std::int64_t>(
            (static_cast<__int128>(tick) * 65536 * ns_per_s + 1193182 - 1) / 1193182);
        // The order crosses each boundary forwards, back and forwards again. Tick 1573037 begins
        // one nanosecond before the start, so its times relative to the start are -2, -1, -2 and
        // 0: the clock must also answer for negative times.
        for (const std::int64_t t : {first - 1, first, first - 1, first + 1}) times.push_back(t - start);
    }
    for (const std::int64_t t : times) {
        EXPECT_EQ(clock.seconds(t), dos_clock::secondsOfTicks(dos_clock::ticksAt(start + t))) << t;
    }
}

TEST(DosClock, ReadsSecondsSinceMidnightAcrossMidnight) {
    ScriptedHost host;
    Machine m(host, at(86'399'800'000'000));  // 23:59:59.8
    EXPECT_FLOAT_EQ(m.clockSeconds(),
                    static_cast<float>(1'573'039.0L * 65536 / 1193182));  // 86399.8 s
    // The start lies about 2 ms into the day's last tick. The counter wraps 53 ms later, which
    // leaves about 0.95 s on the clock after the pause.
    m.pauseSeconds(1);
    EXPECT_LT(m.clockSeconds(), 1.0f);
}

TEST(Keyboard, HoldsFifteenKeysAndDropsTheRest) {
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    // Twenty keys go in, 'a' to 't'. The five that find the buffer full are lost, and the older
    // ones are not overwritten.
    for (char c = 'a'; c < 'a' + 20; ++c) m.pressKey(character(c));
    EXPECT_EQ(m.keysWaiting(), 15u);
    std::string read;
    for (std::string key = m.readKey(); !key.empty(); key = m.readKey()) read += key;
    EXPECT_EQ(read, "abcdefghijklmno");
}

TEST(Keyboard, AKeyDueExactlyAtAFrameIsReadInThatFrame) {
    ScriptedHost host({{frameTimeNs(30), character('k')}});
    Machine m(host, at(nine_pm_ns));
    std::string key;
    // Each empty read moves time on, which is what brings the scripted key nearer. A count of 30
    // afterwards shows that frame 30 was out and frame 31 was not yet due.
    while ((key = m.readKey()).empty()) {
    }
    EXPECT_EQ(key, "k");
    EXPECT_EQ(host.frames_presented, 30);
}

TEST(Keyboard, ExtendedKeysReadAsZeroAndScanCode) {
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    m.pressKey(extended(72));
    m.pressKey(character(13));
    // Scan code 72 is the character code of 'H'. The length must be given, since a C string would
    // end at the leading zero and compare as empty.
    EXPECT_EQ(m.readKey(), std::string("\0H", 2));
    EXPECT_EQ(m.readKey(), "\r");
    EXPECT_EQ(m.readKey(), "");
}

TEST(PlayTone, WaitsWhileAnEarlierToneSoundsThenReturnsAtOnce) {
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    m.playTone(440, 2);
    const std::int64_t first_end_ns = m.speaker().busyUntilNs();
    EXPECT_LT(m.nowNs(), ns_per_s / 1000);  // the first tone does not wait
    // This call waits for the first tone to end and then returns while its own tick still runs, so
    // the next call has to wait for the silence in the same way.
    m.playTone(0, 1);                       // silence still takes its time
    m.playTone(880, 1);
    const auto& tones = m.speaker().tones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].duration_ns, dos_clock::ticksToNs(2));
    EXPECT_EQ(tones[1].start_ns, first_end_ns);
    EXPECT_EQ(tones[1].frequency_hz, 0);
    EXPECT_EQ(tones[2].start_ns, tones[1].start_ns + tones[1].duration_ns);
    EXPECT_LT(m.nowNs() - tones[2].start_ns, ns_per_s / 1000);
}

TEST(Faults, StopOnWhatTheServicesCannotDo) {
    struct Case {
        const char* call;
        std::function<void(Machine&)> run;
        const char* fault;  // nullptr: accepted
    };
    // The frequency is rounded to a whole number before it is checked, ties to even: 36.6 becomes
    // 37 and passes, 36.5 becomes 36 and fails. Zero is silence, and above 32767 the rounding
    // itself overflows. The duration is checked unrounded from 0 to 65535, so -0.01 and 65535.01
    // both fail. Text rows run from 1 to 30 and columns from 1 to 80.
    const Case cases[] = {
        {"playTone 37 1", [](Machine& m) { m.playTone(37, 1); }, nullptr},
        {"playTone 0 1", [](Machine& m) { m.playTone(0, 1); }, nullptr},
        {"playTone 32767 1", [](Machine& m) { m.playTone(32767, 1); }, nullptr},
        {"playTone 100 0", [](Machine& m) { m.playTone(100, 0); }, nullptr},
        {"playTone 36.6 1", [](Machine& m) { m.playTone(36.6f, 1); }, nullptr},  // rounds to 37
        {"playTone 36.5 1", [](Machine& m) { m.playTone(36.5f, 1); }, "Illegal function call"},
        {"playTone 1 1", [](Machine& m) { m.playTone(1, 1); }, "Illegal function call"},
        {"playTone -40 1", [](Machine& m) { m.playTone(-40, 1); }, "Illegal function call"},
        {"playTone 100 -0.01", [](Machine& m) { m.playTone(100, -0.01f); }, "Illegal function call"},
        {"playTone 32768 1", [](Machine& m) { m.playTone(32768, 1); }, "Overflow"},
        {"playTone 100 65535", [](Machine& m) { m.playTone(100, 65535); }, nullptr},
        {"playTone 100 65535.01", [](Machine& m) { m.playTone(100, 65535.01f); }, "Illegal function call"},
        {"setTextPosition 30 80", [](Machine& m) { m.setTextPosition(30, 80); }, nullptr},
        {"setTextPosition 0 1", [](Machine& m) { m.setTextPosition(0, 1); }, "Illegal function call"},
        {"setTextPosition 31 1", [](Machine& m) { m.setTextPosition(31, 1); }, "Illegal function call"},
        {"setTextPosition 1 81", [](Machine& m) { m.setTextPosition(1, 81); }, "Illegal function call"},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        Machine m(host, at(nine_pm_ns));
        try {
            c.run(m);
            // Reached when the call returned normally, which is right just for the cases that name
            // no fault.
            EXPECT_EQ(c.fault, nullptr) << c.call;
        } catch (const PlatformFault& fault) {
            // Must stop the test here, because the next line would compare the message with a null
            // pointer.
            ASSERT_NE(c.fault, nullptr) << c.call;
            EXPECT_EQ(fault.message(), c.fault) << c.call;
        }
    }
}

TEST(PauseSeconds, EndsOnANewKeyButNotOnAWaitingOne) {
    {
        ScriptedHost host;
        Machine m(host, at(nine_pm_ns));
        m.pressKey(character('w'));
        m.pauseSeconds(2);
        EXPECT_GE(m.nowNs(), 2 * ns_per_s);
        EXPECT_EQ(m.readKey(), "w");
    }
    {
        ScriptedHost host(dv::test::keysAt({{0.5, character('n')}}));
        Machine m(host, at(nine_pm_ns));
        m.pauseSeconds(2);
        EXPECT_NEAR(static_cast<double>(m.nowNs()), 0.5e9, 1e6);
        EXPECT_EQ(m.readKey(), "n");  // the key that ended the pause is still there
    }
}

TEST(Break, StopsBeforeTheNextOperationOrDuringAWait) {
    {
        ScriptedHost host;
        Machine m(host, at(nine_pm_ns));
        // Pressing the key does not throw by itself; the break is kept until the next operation,
        // here clearScreen, raises it.
        m.pressKey(break_key);
        try {
            m.clearScreen();
            FAIL() << "no break";
        } catch (const PlatformFault& stop) {
            EXPECT_EQ(stop.message(), "*Break*");
            EXPECT_EQ(stop.kind(), PlatformFault::Kind::Break);
        }
        EXPECT_NO_THROW(m.clearScreen());  // one break, one stop
    }
    {
        ScriptedHost host(dv::test::keysAt({{0.25, break_key}}));
        Machine m(host, at(nine_pm_ns));
        EXPECT_THROW(m.pauseSeconds(3), PlatformFault);
        EXPECT_NEAR(static_cast<double>(m.nowNs()), 0.25e9, 1e6);
    }
}

TEST(Halt, HoldsUntilAnotherKeyWhichIsDiscarded) {
    // Insert does not end the halt and reaches the buffer; the 'a' ends it and is lost.
    ScriptedHost host(dv::test::keysAt({{0.5, extended(82)}, {1.0, character('a')}}));
    Machine m(host, at(nine_pm_ns));
    const float before = m.clockSeconds();
    m.pressKey(halt_key);
    // The read is held until 'a' comes at one second, then returns the Insert that was buffered at
    // half a second. Scan code 82 is the character code of 'R'.
    EXPECT_EQ(m.readKey(), std::string("\0R", 2));
    EXPECT_NEAR(static_cast<double>(m.nowNs()), 1e9, 1e6);
    EXPECT_EQ(m.readKey(), "");
    // The clock moves in steps of 0.055 s, so the difference of two readings can be off by up to
    // one step.
    EXPECT_NEAR(m.clockSeconds() - before, 1.0f, 0.06f);  // the clock ran on
}

TEST(Halt, EndsAtOnceWhenNoKeyCanCome) {
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    m.pressKey(halt_key);
    m.readKey();
    // The script is empty, so a hold that insisted on a key would never end.
    EXPECT_LT(m.nowNs(), ns_per_s / 1000);
}

TEST(StopScreen, EmptiesTheBufferAndWaitsForANewKey) {
    ScriptedHost host(dv::test::keysAt({{2.0, character('k')}}));
    Machine m(host, at(nine_pm_ns));
    m.pressKey(character('x'));
    m.showStopScreen(PlatformFault(fault::illegal_function_call));
    // Waiting the full two seconds shows that the earlier 'x' did not count as the key. Unlike the
    // key that ends a halt, the 'k' stays in the buffer.
    EXPECT_GE(m.nowNs(), 2 * ns_per_s);
    EXPECT_EQ(m.readKey(), "k");  // 'x' was emptied away
}

TEST(StopScreen, PlacesTheMessageAndThePrompt) {
    struct Case {
        PlatformFault stop;
        int message_row;  // the prompt follows on the next row
    };
    const Case cases[] = {
        {PlatformFault(fault::break_message, PlatformFault::Kind::Break), 3},  // at the cursor
        {PlatformFault(fault::overflow), 4},                                  // on a new line
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        Machine m(host, at(nine_pm_ns));
        m.setTextPosition(3, 5);
        m.showStopScreen(c.stop);
        EXPECT_EQ(m.display().textRow(), c.message_row + 1) << c.stop.message();
        EXPECT_EQ(m.display().textColumn(), 32) << c.stop.message();  // after the 31-letter prompt

        // The same texts printed by hand give the same picture.
        ScriptedHost by_hand_host;
        Machine by_hand(by_hand_host, at(nine_pm_ns));
        // Row 3 stands for the break case, whose message begins at the cursor's column 5; the
        // other message starts its new line at column 1.
        by_hand.setTextPosition(static_cast<float>(c.message_row), c.message_row == 3 ? 5 : 1);
        by_hand.printText(c.stop.message(), true);
        by_hand.printText("Hit any key to return to system", false);
        // The display keeps one byte for each pixel, so the whole 640 by 480 picture is compared.
        EXPECT_EQ(std::memcmp(m.display().pixels(), by_hand.display().pixels(), 640 * 480), 0)
            << c.stop.message();
    }
}

TEST(PlayShow, BreakShowsTheStopScreenAndEndsWithStatusZero) {
    ScriptedHost host(dv::test::keysAt({{1.0, character('k')}}));
    test::CollectingTrace trace;
    MachineConfig config = at(nine_pm_ns);
    config.trace = &trace;
    Machine m(host, config);
    m.pressKey(break_key);
    EXPECT_EQ(playShow(m), 0);
    ASSERT_EQ(trace.lines.size(), 1u);  // nothing ran: the break came before the first call
    EXPECT_EQ(trace.lines[0], "# stop: *Break*");
    EXPECT_GE(m.nowNs(), ns_per_s);  // it waited for the key
}

TEST(StartUp, SetsTheNightPaletteAndSeedsFromTheClock) {
    // Start-up is over long before the first second; the run is cut off there.
    test::ScriptedHost host({}, 1.0);
    test::CollectingTrace trace;
    MachineConfig config = at(nine_pm_ns);
    config.trace = &trace;
    Machine m(host, config);
    // The host's time limit ends the run by throwing HostQuit, which playShow lets through instead
    // of turning it into a stop screen.
    EXPECT_THROW(playShow(m), HostQuit);
    ASSERT_GE(trace.lines.size(), 18u);
    EXPECT_EQ(test::operationOf(trace.lines[0]), "setDisplayMode");
    // 65536 * blue + 256 * green + red: a ramp of bluish greys, then light blue.
    EXPECT_TRUE(trace.lines[1].ends_with(" setPaletteEntry 1 985867")) << trace.lines[1];
    // Entry 1 is blue 15, green 11, red 11 and this one blue 28, green 24, red 24: 13 entries on,
    // each part is 13 higher.
    EXPECT_TRUE(trace.lines[14].ends_with(" setPaletteEntry 14 1841176")) << trace.lines[14];
    // 4141608 is 63 * 65536 + 50 * 256 + 40: blue 63, green 50, red 40.
    EXPECT_TRUE(trace.lines[15].ends_with(" setPaletteEntry 15 4141608")) << trace.lines[15];
    const std::string& clock = trace.lines[16];
    ASSERT_EQ(test::operationOf(clock), "clockSeconds");
    const std::string reading = clock.substr(clock.find(" -> ") + 4);
    // The seed is compared as text with the reading traced just before, so the show must pass on
    // that very value.
    EXPECT_TRUE(trace.lines[17].ends_with(" seedRandom " + reading)) << trace.lines[17];
}

TEST(RandomUnit, GivesSinglesInStepsOfTwoToTheMinus24) {
    ScriptedHost host;
    Machine m(host, at(nine_pm_ns));
    m.seedRandom(75600.03f);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float u = m.randomUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        // Multiplying by 2 to the 24th is exact in a single, so a fraction left here belongs to
        // the draw and not to rounding.
        const float steps = u * 16777216.0f;
        ASSERT_EQ(steps, std::floor(steps));
        sum += u;
    }
    // The mean of 10000 even draws strays by about 0.003, so 0.01 is a wide margin; the fixed seed
    // makes the result repeat.
    EXPECT_NEAR(sum / 10000, 0.5, 0.01);
}

TEST(RandomUnit, TheConfiguredSeedReplacesTheShowsSeed) {
    const auto draws = [](std::optional<std::uint32_t> seed, float show_seed) {
        ScriptedHost host;
        MachineConfig config = at(nine_pm_ns);
        config.seed = seed;
        Machine m(host, config);
        m.seedRandom(show_seed);
        // A braced list is evaluated from left to right, so the vector holds the draws in the
        // order they were made.
        return std::vector<float>{m.randomUnit(), m.randomUnit(), m.randomUnit()};
    };
    EXPECT_EQ(draws(std::nullopt, 1), draws(std::nullopt, 1));
    EXPECT_NE(draws(std::nullopt, 1), draws(std::nullopt, 2));
    EXPECT_EQ(draws(7, 1), draws(7, 2));
    EXPECT_NE(draws(7, 1), draws(8, 1));
}

}  // namespace
}  // namespace dv
