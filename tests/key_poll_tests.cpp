// The key poll that ends the scene loops, and the credit line shown on "?".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/key_poll.h"
#include "support/scene_rig.h"

namespace dv {
namespace {

using test::SceneRig;
using test::TracedCall;

const std::string credit = "Sia programa parase Vardenaitiskis";

TEST(KeyPoll, TakesOneKeyIntoLastKeyWithoutWaiting) {
    SceneRig rig;
    EXPECT_FALSE(pollKey(rig.run));
    EXPECT_EQ(rig.run.lastKey, "");

    rig.machine.pressKey(test::character('a'));
    rig.machine.pressKey(test::extended(72));
    EXPECT_TRUE(pollKey(rig.run));
    EXPECT_EQ(rig.run.lastKey, "a");
    EXPECT_TRUE(pollKey(rig.run));
    EXPECT_EQ(rig.run.lastKey, std::string("\0H", 2)) << "an extended key: zero, then the scan code";
    EXPECT_FALSE(pollKey(rig.run));
}

// Virtual seconds from the credit's first print to its blanking print.
double creditSeconds(const std::vector<TracedCall>& calls) {
    std::vector<double> prints;
    for (const TracedCall& c : calls) {
        if (c.name == "printText" && c.args.at(0) == credit) prints.push_back(c.seconds());
    }
    EXPECT_EQ(prints.size(), 2u);
    return prints.size() == 2 ? prints[1] - prints[0] : -1;
}

TEST(Credit, ShowsInAttribute4ForThreeSecondsThenBlanksTheStripAndLeavesForeground0) {
    SceneRig rig;
    rig.machine.fillBox(0, 0, 639, 40, 9);
    showCredit(rig.run);
    const std::vector<TracedCall> calls = rig.calls();

    std::vector<std::string> steps;
    for (const TracedCall& c : calls) {
        if (c.name == "setTextPosition" || c.name == "setTextColour" || c.name == "printText") {
            steps.push_back(c.name + " " + (c.args.empty() ? "" : c.args[0]));
        }
    }
    const std::vector<std::string> expected = {
        "setTextPosition 1", "setTextColour 4", "printText " + credit,
        "setTextPosition 1", "setTextColour 0", "printText " + credit};
    EXPECT_EQ(steps, expected);
    // Until the clock shows more than 3 s since its reading at the start, which was
    // taken up to one clock step after that reading's step began.
    const double step = 65536.0 / 1193182.0;
    EXPECT_GT(creditSeconds(calls), 3.0 - step);
    EXPECT_LT(creditSeconds(calls), 3.0 + 2 * step);

    const Display& display = rig.machine.display();
    EXPECT_EQ(display.foreground(), 0);
    for (int y = 0; y <= 40; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool strip = x < 34 * 8 && y < 16;
            ASSERT_EQ(display.pixel(x, y), strip ? 0 : 9) << x << ", " << y;
        }
    }
}

TEST(Credit, AKeyEndsTheWaitAtOnceAndIsDropped) {
    struct Case {
        const char* name;
        bool keyWaiting;  // already in the buffer when the credit is shown
        double pressAt;   // else pressed this long after the show began
    };
    const Case cases[] = {{"pressed during the credit", false, 1.0},
                          {"already waiting", true, 0}};
    for (const Case& c : cases) {
        SceneRig rig({.keys = c.keyWaiting ? std::vector<dv::TimedKey>{}
                                           : dv::test::keysAt({{c.pressAt, test::character('?')}})});
        if (c.keyWaiting) rig.machine.pressKey(test::character('?'));
        showCredit(rig.run);
        const double shown = creditSeconds(rig.calls());
        if (c.keyWaiting) {
            EXPECT_LT(shown, 0.1) << c.name;
        } else {
            EXPECT_GT(shown, 0.9) << c.name;
            EXPECT_LT(shown, 1.1) << c.name;
        }
        EXPECT_FALSE(pollKey(rig.run)) << c.name << ": the key was dropped";
    }
}

TEST(Credit, EndsWhenTheClockFallsBackAtMidnight) {
    const std::int64_t startNs = (23LL * 3600 + 59 * 60 + 58) * 1'000'000'000LL;
    SceneRig rig({.start_time_of_day_ns = startNs});
    showCredit(rig.run);
    EXPECT_LT(creditSeconds(rig.calls()), 2.1);
}

}  // namespace
}  // namespace dv
