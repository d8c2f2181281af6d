#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "draw/scenery.h"
#include "finale/finale.h"
#include "platform/numbers.h"
#include "saucer/saucer_scene.h"
#include "support/scene_rig.h"

namespace {

using dv::test::character;
using dv::test::extended;
using dv::test::ScriptedHost;
using dv::test::SceneRig;
using dv::test::TracedCall;

constexpr const char* credit_text = "Sia programa parase Vardenaitiskis";

// The calls of the rain: from the finale's first clearScreen to its second.
std::vector<TracedCall> rainOf(const std::vector<TracedCall>& calls) {
    std::vector<TracedCall> rain;
    int clears = 0;
    for (const TracedCall& call : calls) {
        if (call.name == "clearScreen" && ++clears == 2) break;
        if (clears == 1 && call.name != "clearScreen") rain.push_back(call);
    }
    return rain;
}

int countOf(const std::vector<TracedCall>& calls, const std::string& name) {
    int count = 0;
    for (const TracedCall& call : calls) count += call.name == name;
    return count;
}

TEST(Finale, RainsDashesOf51By2InBlackAndGreysThatNeverReachPastColumn630) {
    SceneRig stage(dv::test::lateStep(dv::test::keysAt({{0.5, character('a')}}), {0.45}));
    stage.machine.seedRandom(3);
    dv::runFinale(stage.run);

    std::map<int, int> dashes_by_attribute;
    int dashes = 0;
    for (const TracedCall& call : rainOf(stage.calls())) {
        if (call.name != "fillBox") continue;
        ++dashes;
        // The far corner is rounded to a single, so the sizes are 50 and 1 to its ulp.
        EXPECT_NEAR(call.number(2) - call.number(0), 50, 1e-4);
        EXPECT_NEAR(call.number(3) - call.number(1), 1, 1e-4);
        EXPECT_LT(call.number(2), 630);
        ++dashes_by_attribute[dv::toWhole(call.number(4))];
    }
    ASSERT_GT(dashes, 200);
    EXPECT_EQ(dashes_by_attribute.size(), 3u);
    // Black half the time, each grey a quarter.
    EXPECT_NEAR(dashes_by_attribute[0], dashes / 2.0, dashes * 0.1);
    EXPECT_NEAR(dashes_by_attribute[7], dashes / 4.0, dashes * 0.1);
    EXPECT_NEAR(dashes_by_attribute[8], dashes / 4.0, dashes * 0.1);

    // On the screen during the rain the nine rightmost columns stay black.
    const ScriptedHost::KeptFrame& frame = stage.host.kept.at(0);
    ASSERT_GE(frame.time_ns, 0);
    int right_of_630 = 0;
    int near_630 = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 600; x < 640; ++x) {
            if (frame.at(x, y) == 0) continue;
            ++(x > 630 ? right_of_630 : near_630);
        }
    }
    EXPECT_EQ(right_of_630, 0);
    EXPECT_GT(near_630, 0);
}

TEST(Finale, TheKeyThatEndsTheRainLeavesTheBufferAndStaysInLastKey) {
    struct Case {
        dv::KeyEvent key;
        std::string last_key;
        bool credit;
    };
    const Case cases[] = {
        {character('a'), "a", false},
        {character('?'), "?", true},
        {extended(59), std::string("\0;", 2), false},  // F1: never "?"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_key);
        SceneRig stage(dv::test::lateStep(dv::test::keysAt({{0.2, c.key}})));
        stage.machine.seedRandom(3);
        dv::runFinale(stage.run);

        EXPECT_EQ(stage.run.lastKey, c.last_key);
        EXPECT_EQ(stage.machine.readKey(), "");

        const std::vector<TracedCall> calls = stage.calls();
        const std::vector<TracedCall> rain = rainOf(calls);
        // One poll per dash, the last one finding the key.
        EXPECT_EQ(countOf(rain, "readKey"), countOf(rain, "fillBox"));
        EXPECT_GT(countOf(rain, "fillBox"), 1);
        int credits = 0;
        for (const TracedCall& call : calls) {
            credits += call.name == "printText" && call.args.at(0) == credit_text;
        }
        // Shown and blanked again.
        EXPECT_EQ(credits, c.credit ? 2 : 0);
    }
}

TEST(Finale, ShowsTheDotThenTheDarkGreyTitleAndEndsOnAClearedScreen) {
    for (const char key : {'a', '?'}) {
        SCOPED_TRACE(key);
        const double key_s = 0.3;
        // The credit waits 3 s for another key before the dot.
        const double dot_s = key_s + (key == '?' ? 3 : 0);
        SceneRig stage(dv::test::lateStep(dv::test::keysAt({{key_s, character(key)}}), {dot_s + 1, dot_s + 3.5}));
        stage.machine.seedRandom(3);
        dv::runFinale(stage.run);

        const ScriptedHost::KeptFrame& dot = stage.host.kept.at(0);
        const ScriptedHost::KeptFrame& title = stage.host.kept.at(1);
        ASSERT_GE(title.time_ns, 0);
        int dot_lit = 0;
        int title_lit = 0;
        int elsewhere = 0;
        int first_cell = 0;
        int last_cell = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool is_dot = x == 320 && y == 240;
                if (dot.at(x, y) != (is_dot ? 10 : 0)) ++elsewhere;
                if (is_dot) {
                    dot_lit += title.at(x, y) == 10;
                    continue;
                }
                if (title.at(x, y) == 0) continue;
                // Row 28, columns 20 to 55: 36 cells of 8 x 16.
                const bool in_title = x >= 152 && x <= 439 && y >= 432 && y <= 447;
                if (!in_title || title.at(x, y) != 8) {
                    ++elsewhere;
                    continue;
                }
                ++title_lit;
                first_cell += x < 160;
                last_cell += x >= 432;
            }
        }
        EXPECT_EQ(dot_lit, 1);
        EXPECT_EQ(elsewhere, 0);
        EXPECT_GT(title_lit, 200);
        EXPECT_GT(first_cell, 0);
        EXPECT_GT(last_cell, 0);

        // After the pauses of 2 s and 3 s the screen is cleared.
        const double end_s = static_cast<double>(stage.machine.nowNs()) / 1e9;
        EXPECT_GT(end_s, dot_s + 5);
        EXPECT_LT(end_s, dot_s + 5.3);
        const dv::Display& display = stage.machine.display();
        int lit = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) lit += display.pixel(x, y) != 0;
        }
        EXPECT_EQ(lit, 0);
        EXPECT_EQ(display.textRow(), 1);
        EXPECT_EQ(display.textColumn(), 1);
    }
}

TEST(Finale, AKeyPressedDuringTheDepartureOrTheBurstEndsTheRainAfterItsFirstDash) {
    // The key comes 0.1 s in: during the departure's tones (0.3 ticks each), or
    // during the burst when it runs alone.
    for (const bool departure : {true, false}) {
        SCOPED_TRACE(departure);
        SceneRig stage(dv::test::lateStep(dv::test::keysAt({{0.1, character('k')}})));
        stage.machine.seedRandom(9);
        if (departure) {
            // Where the saucer scene left the small saucer.
            stage.run.saucerX = 200;
            stage.run.saucerY = 150;
            stage.run.saucerScale = 0;
            dv::runDeparture(stage.run);
        }
        dv::drawLightBurst(stage.machine);
        dv::runFinale(stage.run);

        const std::vector<TracedCall> calls = stage.calls();
        EXPECT_EQ(countOf(rainOf(calls), "fillBox"), 1);
        // Nothing read the keyboard before the rain's first poll.
        EXPECT_EQ(countOf(calls, "readKey"), 1);
        EXPECT_EQ(stage.run.lastKey, "k");
    }
}

}  // namespace
