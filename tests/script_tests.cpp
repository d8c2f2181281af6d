// The replay line format: what the trace writes, the parser reads back, and a
// replayed trace rebuilds the traced frame.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/trace_file.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "platform/script_runner.h"
#include "support/child_process.h"
#include "support/test_host.h"

namespace dv {
namespace {

// appendCall adds to the end of its string, so starting from an empty one gives this call's line
// alone.
std::string formatted(const Call& call) {
    std::string out;
    appendCall(out, call);
    return out;
}

TEST(ScriptFormat, ReadsBackWhatItWrites) {
    // Each line is in the writer's own form, so parse-then-format gives it back.
    const char* lines[] = {
        "setDisplayMode",
        "setPaletteEntry 15 4141608",
        "plotPoint 319.5 -2.25",
        "plotPoint 1 2 15",
        "drawLine 0 0 639 479 0.1",
        "fillBox 1e+10 -0 3 4 7",
        "drawEllipse 300 250 200 4",
        "drawArc 1 2 3 4 -6.2831855 0.5 0.2",
        "captureBlock 88 90 112 106 saucerSprite 4004",
        "pasteBlock 1 1 saucerSprite and",
        "printText \"say \\\"hi\\\" \\\\ \\0\\x01\\xe9\" 0",
        "printText \"\" 1",
        "playTone 4000 0.3",
        "seedRandom 75600.03",
        "readKey",
    };
    // One parser has to read all the lines in order: the pasteBlock line gives no capacity for
    // saucerSprite and is accepted because the captureBlock line before it gave 4004. A new parser
    // for each line would reject it.
    ScriptParser parser;
    for (const char* line : lines) {
        const std::optional<Call> call = parser.parseLine(line);
        ASSERT_TRUE(call) << line;
        EXPECT_EQ(formatted(*call), line);
    }
}

// Numbers and times are written in their shortest round-trip form, whatever path
// writes them.
std::string shortest(double value) {
    // Without a format or precision, to_chars writes the fewest digits that read back as the same
    // value. It adds no terminating null, so the string is built up to the returned end pointer.
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}
// Singles need their own overload: 0.1f gives 0.1 here, but widened to double it would give
// 0.10000000149011612.
std::string shortest(float value) {
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

TEST(ScriptFormat, NumbersAndTimesAreTheirShortestRoundTripForm) {
    std::vector<float> numbers = {0.0f, -0.0f, 0.5f, -0.25f, 9999.0f, 10000.0f, -10000.0f,
                                  100000.0f, 1e-7f, 3.4e38f, 12.5f, 0.1f};
    // Runs across 10000 on both sides of zero. Shortest form changes notation when that saves
    // characters: 10000 stays as it is, while 100000 becomes 1e+05.
    for (int i = -10'050; i <= 10'050; ++i) numbers.push_back(static_cast<float>(i));
    for (const float number : numbers) {
        std::string out;
        dv::appendNumber(out, number);
        EXPECT_EQ(out, shortest(number)) << number;
    }
    std::vector<std::int64_t> times = {0, 1, 999'999'999, 1'000'000'000, 1'000'000'001,
                                       12'016'707'000, 9'999'999'999'999, 10'000'000'000'000,
                                       100'000'000'000'000, 86'399'853'031'642};
    std::uint64_t state = 42;
    for (int i = 0; i < 100'000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 44 bits, so the cast cannot turn negative and the times stay below
        // about 17592 seconds. The fixed starting state gives the same times on each run, so a
        // failure can be repeated.
        times.push_back(static_cast<std::int64_t>(state >> 20) % 20'000'000'000'000);
    }
    for (const std::int64_t time_ns : times) {
        std::string out;
        dv::appendSeconds(out, time_ns);
        // The expected text comes from the double quotient: 12'016'707'000 ns must be written as
        // 12.016707.
        EXPECT_EQ(out, shortest(static_cast<double>(time_ns) / 1e9)) << time_ns;
    }
}

// The writer's own path for singles from 0.001 up to 2^23 against to_chars: the
// ends of that range, values halfway between two shortest candidates (dyadic
// fractions), the bottoms of binades, and random patterns of every kind.
TEST(ScriptFormat, EverySingleIsWrittenAsToCharsWritesIt) {
    std::vector<float> numbers = {0.001f, std::nextafter(0.001f, 0.0f), 8388608.0f,
                                  std::nextafter(8388608.0f, 0.0f), 0.00146484375f, 0.0185546875f,
                                  9999.5f, 10000.5f, 75600.04f, 1.0f - 0x1p-24f};
    // 2^-12 is about 0.00024 and 2^24 is twice 2^23, so the powers run past both ends of the
    // writer's own range.
    for (int exponent = -12; exponent <= 24; ++exponent) {
        for (const float near : {std::ldexp(1.0f, exponent), std::ldexp(1.5f, exponent)}) {
            numbers.push_back(near);
            // Below a power of two, singles lie twice as close together as above it, so the
            // shortest text has less room on that side.
            numbers.push_back(std::nextafter(near, 0.0f));
            numbers.push_back(std::nextafter(near, HUGE_VALF));
        }
    }
    std::uint64_t state = 7;
    for (int i = 0; i < 300'000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto bits = static_cast<std::uint32_t>(state >> 32);
        // Half in the range the writer formats itself, half anywhere.
        const std::uint32_t in_range = 0x3a83126f + bits % (0x4b000000 - 0x3a83126f);
        // The lowest random bit becomes the sign of the first pattern, so negative numbers are
        // covered too. The second pattern is used as it is and may be an infinity or a subnormal.
        for (const std::uint32_t pattern : {in_range | (bits << 31), bits}) {
            float number;
            std::memcpy(&number, &pattern, sizeof number);
            if (!std::isnan(number)) numbers.push_back(number);
        }
    }
    // The trace's writer remembers recent texts: each number a second time too.
    NumberWriter remembering;
    int wrong = 0;
    for (const float number : numbers) {
        std::string out;
        dv::appendNumber(out, number);
        // The first pass has the writer format the number, and the second follows at once, while
        // the text may still be remembered. With appendNumber's text that makes three copies,
        // which must all agree.
        for (int time = 0; time < 2; ++time) {
            char text[number_room];
            out.push_back(' ');
            out.append(text, remembering.write(text, number));
        }
        const std::string expected = shortest(number) + " " + shortest(number) + " " + shortest(number);
        // Reports the first ten mismatches only; one is enough to fail the test.
        if (out != expected && ++wrong <= 10) ADD_FAILURE() << out << " for " << shortest(number);
    }
}

TEST(ScriptFormat, ParsesTextEscapesAndNearestSingles) {
    ScriptParser parser;
    const Call text = *parser.parseLine(R"(printText "a\"b\\c\0d\x7f" 1 # note)");
    // The length is given because the text holds a null character: without it the expected string
    // would end after five characters instead of eight.
    EXPECT_EQ(text.text, std::string("a\"b\\c\0d\x7f", 8));
    EXPECT_TRUE(text.newline);
    const Call point = *parser.parseLine("plotPoint 0.1 1e40");
    EXPECT_EQ(point.numbers[0], 0.1f);
    // 1e40 is beyond the largest single, about 3.4e38, and is read as infinity rather than
    // refused.
    EXPECT_EQ(point.numbers[1], HUGE_VALF);
    EXPECT_EQ(point.number_count, 2);  // the colour was left off
}

TEST(ScriptFormat, AcceptsTraceLinesAsTheyStand) {
    ScriptParser parser;
    // The time in front and the result after the arrow are passed over; only the operation and its
    // arguments make the call.
    const Call key = *parser.parseLine(R"(12.016666667 readKey -> "\0H")");
    EXPECT_EQ(key.op, Op::ReadKey);
    const Call clock = *parser.parseLine("0.000041 clockSeconds -> 75600.03");
    EXPECT_EQ(clock.op, Op::ClockSeconds);
    const Call box = *parser.parseLine("3.5 fillBox 1 2 3 4 5");
    EXPECT_EQ(box.number_count, 5);
    EXPECT_FALSE(parser.parseLine("# stop: *Break*"));
    EXPECT_FALSE(parser.parseLine("   "));
}

TEST(ScriptFormat, NamesWhatIsWrongWithAMalformedLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"drawCircle 1 2 3", "unknown operation 'drawCircle'"},
        {"plotPoint 1", "plotPoint needs its y"},
        {"plotPoint 1 x", "plotPoint: y must be a number, not 'x'"},
        {"plotPoint 1 2 3 4", "plotPoint takes no more arguments, found '4'"},
        {"printText \"open 1", "text without its closing quote"},
        {"printText \"\\n\" 1", "unknown escape \\n"},
        {"printText \"\\x4\" 1", "\\x needs two hexadecimal digits"},
        {"printText hello 1", "printText: text must be a text in double quotes, not 'hello'"},
        {"printText \"a\" 2", "printText: newline must be 0 or 1, not '2'"},
        {"setPaletteEntry 1 2.5", "setPaletteEntry: value must be a whole number of 32 bits"},
        {"pasteBlock 1 1 sprite copy", "block store sprite needs its capacity in bytes"},
        {"captureBlock 1 1 2 2 sprite 100 extra", "takes no more arguments, found 'extra'"},
        {"captureBlock 1 1 2 2 9lives 100", "store must be a name, not '9lives'"},
        {"pasteBlock 1 1 sprite 100 dither", "pasteBlock: mode must be copy or and, not 'dither'"},
        {"12.5", "a time but no operation"},
    };
    for (const Case& c : cases) {
        // A new parser for each case keeps one line from affecting the next. The pasteBlock case
        // without a capacity depends on no earlier line having given one for sprite.
        ScriptParser parser;
        try {
            parser.parseLine(c.line);
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ScriptError& error) {
            // Looks for the message anywhere in the error's text, so the parser may add words
            // around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.line << " -> " << error.what();
        }
    }
}

// Draws a little of everything the show uses on a traced machine.
void drawSampler(Machine& m) {
    BlockStore sprite("sprite", 4004);
    m.setDisplayMode();
    // Packs 63, 10 and 5 into one number, 4131333. The three differ, so swapping any two would
    // change the palette entry.
    m.setPaletteEntry(3, 65536 * 63 + 256 * 10 + 5);
    m.fillBox(10, 10, 200, 120, 3);
    m.drawEllipse(100, 60, 40, 14, 0.5f);
    m.drawArc(300, 200, 50, 12, 0.5f, 3.5f);
    m.drawLine(0, 479, 639, 0);
    m.plotPoint(5.5f, 6.5f, 9);
    m.floodFill(300, 200, 2);
    m.captureBlock(10, 10, 60, 40, sprite);
    m.pasteBlock(400, 300, sprite, PasteMode::Copy);
    m.pasteBlock(410, 310, sprite, PasteMode::And);
    m.setTextPosition(28, 20);
    m.setTextColour(8);
    m.printText("Trecia \"dalis\"", true);
    // These three calls return values, so their trace lines can carry a result, which the replay
    // has to skip.
    m.readKey();
    m.randomUnit();
    m.clockSeconds();
    m.playTone(440, 0.3f);
}

TEST(Replay, ATraceRebuildsItsFrame) {
    test::ScriptedHost traced_host;
    test::CollectingTrace trace;
    MachineConfig config;
    config.trace = &trace;
    Machine traced(traced_host, config);
    drawSampler(traced);

    test::ScriptedHost replay_host;
    Machine replayed(replay_host, MachineConfig{});
    ScriptRunner runner(replayed);
    ScriptParser parser;
    // The one parser sees the lines in traced order, so a capture comes before the pastes that use
    // its store. Lines without a call are skipped.
    for (const std::string& line : trace.lines) {
        if (const std::optional<Call> call = parser.parseLine(line)) runner.run(*call);
    }
    const Frame a = traced.currentFrame();
    const Frame b = replayed.currentFrame();
    EXPECT_EQ(std::memcmp(a.attributes, b.attributes, 640 * 480), 0);
    EXPECT_EQ(std::memcmp(a.palette, b.palette, 16 * sizeof(std::uint32_t)), 0);
    EXPECT_EQ(replayed.nowNs(), traced.nowNs());  // the same calls cost the same time
}

// The trace file writes lines in place in its own buffer: it holds exactly the
// lines another sink is handed, a text far longer than its room included.
TEST(TraceFileSink, HoldsTheLinesAnySinkIsHanded) {
    const std::filesystem::path path = test::testFolder("trace_file") / "trace.txt";
    const std::string long_text(300'000, 'x');
    // Each run gets its own host and machine, so both start from the same state and must trace the
    // same calls and times.
    const auto run = [&](TraceSink& sink) {
        test::ScriptedHost host;
        MachineConfig config;
        config.trace = &sink;
        Machine m(host, config);
        for (int i = 0; i < 3'000; ++i) drawSampler(m);
        m.printText(long_text, false);
        m.plotPoint(1, 2);
    };
    test::CollectingTrace lines;
    run(lines);
    {
        TraceFile file(path.string());
        run(file);
        // Closing comes before the file is read back, so lines still in the buffer are not missed.
        file.close();
    }
    std::string expected;
    for (const std::string& line : lines.lines) expected += line + "\n";
    const std::string written = test::slurp(path);
    EXPECT_GT(written.size(), std::size_t{2} << 20);  // more than one block
    // Comparing inside EXPECT_TRUE makes a failure print the two sizes instead of megabytes of
    // text.
    EXPECT_TRUE(written == expected) << written.size() << " bytes, not " << expected.size();
    // After a failure the folder stays, so the written trace can be examined.
    if (!testing::Test::HasFailure()) std::filesystem::remove_all(path.parent_path());
}

}  // namespace
}  // namespace dv
