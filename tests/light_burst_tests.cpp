#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "draw/scenery.h"
#include "platform/dos_clock.h"
#include "platform/numbers.h"
#include "run/key_poll.h"
#include "support/scene_rig.h"

namespace {

using dv::test::SceneRig;
using dv::test::TracedCall;

// The seed among the first few hundred whose first draw is the smallest or the
// largest: the burst's angle step comes from that draw.
float seedWithExtremeFirstDraw(bool largest) {
    SceneRig stage(dv::test::lateStep());
    float best_seed = 0;
    float best_u = largest ? -1.0f : 2.0f;
    for (int seed = 0; seed < 500; ++seed) {
        stage.machine.seedRandom(static_cast<float>(seed));
        const float u = stage.machine.randomUnit();
        if (largest ? u > best_u : u < best_u) {
            best_u = u;
            best_seed = static_cast<float>(seed);
        }
    }
    return best_seed;
}

std::size_t indexOf(const std::vector<TracedCall>& calls, const char* name) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == name) return i;
    }
    return calls.size();
}

struct Spark {
    double x = 0;
    double y = 0;
    int attribute = 0;
};

// The sparks are the plotted points after the tone; each ray starts with a plotted
// point at the centre before it.
std::vector<Spark> sparksOf(const std::vector<TracedCall>& calls) {
    std::vector<Spark> sparks;
    for (std::size_t i = indexOf(calls, "playTone"); i < calls.size(); ++i) {
        if (calls[i].name != "plotPoint") continue;
        sparks.push_back({calls[i].number(0), calls[i].number(1), dv::toWhole(calls[i].number(2))});
    }
    return sparks;
}

TEST(LightBurst, DrawsTwelveRaysAtTheWidestAngleStepAndEighteenAtTheNarrowest) {
    struct Case {
        bool largest_draw;
        float angle_step;
        int rays;
    };
    for (const Case& c : {Case{true, 0.56f, 12}, Case{false, 0.36f, 18}}) {
        SCOPED_TRACE(c.rays);
        SceneRig stage(dv::test::lateStep());
        stage.machine.seedRandom(seedWithExtremeFirstDraw(c.largest_draw));
        dv::drawLightBurst(stage.machine);
        const std::vector<TracedCall> calls = stage.calls();

        const std::size_t first_draw = indexOf(calls, "randomUnit");
        ASSERT_LT(first_draw, calls.size());
        const float angle_step = (dv::ext(static_cast<float>(calls[first_draw].resultNumber())) / 2 +
                                  dv::ext(0.9f)) * dv::ext(0.4f);
        EXPECT_NEAR(angle_step, c.angle_step, 0.004);

        const std::size_t tone = indexOf(calls, "playTone");
        ASSERT_LT(tone, calls.size());
        EXPECT_EQ(calls[tone].number(0), 4000);
        EXPECT_FLOAT_EQ(static_cast<float>(calls[tone].number(1)), 0.3f);
        int rays = 0;
        std::size_t last_line_of_first_ray = 0;
        for (std::size_t i = 0; i < tone; ++i) {
            if (calls[i].name == "plotPoint") {
                ++rays;
                EXPECT_EQ(calls[i].number(0), 300);
                EXPECT_EQ(calls[i].number(1), 250);
            }
            if (calls[i].name == "drawLine" && rays == 1) last_line_of_first_ray = i;
        }
        EXPECT_EQ(rays, c.rays);
        // The first ray points straight down, 170 to 340 pixels long; its last vertex
        // lies less than a step (20) and a push (9) short of its end.
        ASSERT_GT(last_line_of_first_ray, 0u);
        EXPECT_NEAR(calls[last_line_of_first_ray].number(2), 300, 10);
        EXPECT_GT(calls[last_line_of_first_ray].number(3), 250 + 170 - 30);
    }
}

TEST(LightBurst, RaysAreDrawnInTheForegroundAttributeWhiteOrBlackAfterACredit) {
    struct Case {
        bool credit_first;
        int ray_attribute;
    };
    for (const Case& c : {Case{false, 15}, Case{true, 0}}) {
        SCOPED_TRACE(c.credit_first);
        SceneRig stage(dv::test::lateStep());
        stage.machine.seedRandom(7);
        if (c.credit_first) dv::showCredit(stage.run);
        stage.machine.fillBox(0, 0, 639, 479, 1);
        dv::drawLightBurst(stage.machine);

        // Away from the sparks, everything the burst changed is ray.
        const dv::Display& display = stage.machine.display();
        int ray_pixels = 0;
        int other_pixels = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (std::abs(x - 300) <= 100 && std::abs(y - 250) <= 100) continue;
                const int attribute = display.pixel(x, y);
                if (attribute == c.ray_attribute) ++ray_pixels;
                else if (attribute != 1) ++other_pixels;
            }
        }
        EXPECT_GT(ray_pixels, 12 * 60);
        EXPECT_EQ(other_pixels, 0);
    }
}

TEST(LightBurst, SparksUseAttributes0To14AndLeaveTheSliverLeftOfStraightDownDark) {
    std::vector<Spark> sparks;
    for (const float seed : {1.0f, 2.0f, 3.0f, 4.0f}) {
        SceneRig stage(dv::test::lateStep());
        stage.machine.seedRandom(seed);
        dv::drawLightBurst(stage.machine);
        const std::vector<Spark> more = sparksOf(stage.calls());
        ASSERT_FALSE(more.empty());
        sparks.insert(sparks.end(), more.begin(), more.end());
    }

    std::set<int> attributes;
    int right_of_straight_down = 0;
    int left_of_straight_down = 0;
    for (const Spark& spark : sparks) {
        attributes.insert(spark.attribute);
        EXPECT_LE(std::abs(spark.x - 300), 100);
        EXPECT_LE(std::abs(spark.y - 250), 100);
        // Angles stop at 6, where the downward reach is 100 cos 6 = 96.02; a full
        // turn would reach 100 on both sides of straight down.
        if (spark.y > 250 + 96.1) {
            if (spark.x < 300) ++left_of_straight_down;
            if (spark.x > 300) ++right_of_straight_down;
        }
    }
    std::set<int> zero_to_fourteen;
    for (int a = 0; a <= 14; ++a) zero_to_fourteen.insert(a);
    EXPECT_EQ(attributes, zero_to_fourteen);
    EXPECT_EQ(left_of_straight_down, 0);
    EXPECT_GT(right_of_straight_down, 0);
}

TEST(LightBurst, SparksLastHalfASecondOrStopAtOnceWhenTheClockPassesMidnight) {
    // Virtual seconds from the tone to the last spark, and when the tone came.
    struct Sparks {
        double tone_s = 0;
        double length_s = 0;
    };
    auto sparks = [](std::int64_t start_time_of_day_ns) {
        SceneRig stage(dv::test::lateStep({}, {}, start_time_of_day_ns));
        stage.machine.seedRandom(5);
        dv::drawLightBurst(stage.machine);
        const std::vector<TracedCall> calls = stage.calls();
        const std::size_t tone = indexOf(calls, "playTone");
        EXPECT_LT(tone, calls.size());
        return Sparks{calls.at(tone).seconds(), calls.back().seconds() - calls.at(tone).seconds()};
    };

    const Sparks at_noon = sparks(dv::test::noon_ns);
    // The clock steps 18.2 times a second: 9 steps are 0.49 s, 10 are 0.55 s.
    EXPECT_GT(at_noon.length_s, 0.49);
    EXPECT_LT(at_noon.length_s, 0.56);

    // The same burst with midnight, when the clock's tick count falls back to 0,
    // 0.2 s after its tone.
    const std::int64_t midnight_ns = dv::dos_clock::ticksToNs(dv::dos_clock::ticks_per_day);
    const Sparks over_midnight =
        sparks(midnight_ns - static_cast<std::int64_t>((at_noon.tone_s + 0.2) * 1e9));
    EXPECT_EQ(over_midnight.tone_s, at_noon.tone_s);
    EXPECT_GT(over_midnight.length_s, 0.1);
    EXPECT_LT(over_midnight.length_s, 0.3);
}

TEST(Bolt, PushesEachVertexOffTheLineByItsOwnDrawsWithinHalfTheRootOfTheLength) {
    struct Case {
        float x1, y1, x2, y2;
    };
    // Level and upright bolts: the push across the line is one component, the cosine
    // one without the phase or the sine one with it.
    for (const Case& c : {Case{100, 100, 400, 100}, Case{300, 250, 300, 420},
                          Case{600, 400, 600, 60}}) {
        SCOPED_TRACE(c.x1 + c.y1 + c.x2 + c.y2);
        SceneRig stage(dv::test::lateStep());
        stage.machine.seedRandom(11);
        stage.trace.lines.clear();
        dv::drawBolt(stage.machine, c.x1, c.y1, c.x2, c.y2);
        const std::vector<TracedCall> calls = stage.calls();

        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0].name, "plotPoint");
        EXPECT_EQ(calls[0].number(0), c.x1);
        EXPECT_EQ(calls[0].number(1), c.y1);
        ASSERT_EQ(calls[1].name, "randomUnit");
        ASSERT_EQ(calls[2].name, "randomUnit");
        const float step = 10 * dv::ext(static_cast<float>(calls[2].resultNumber())) + 10;
        const double len = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        const double push_limit = std::sqrt(len) / 2;

        std::vector<const TracedCall*> lines;
        std::vector<double> draws;
        for (std::size_t i = 3; i < calls.size(); ++i) {
            if (calls[i].name == "drawLine") lines.push_back(&calls[i]);
            if (calls[i].name == "randomUnit") draws.push_back(calls[i].resultNumber());
        }
        // Two draws per vertex; one vertex per step with the length included.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::floor(len / step)) + 1);
        ASSERT_EQ(draws.size(), 2 * lines.size());
        const double phase = 6 * calls[1].resultNumber();

        double widest_push = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TracedCall& line = *lines[i];
            const double from_x = i == 0 ? c.x1 : lines[i - 1]->number(2);
            const double from_y = i == 0 ? c.y1 : lines[i - 1]->number(3);
            EXPECT_EQ(line.number(0), from_x);
            EXPECT_EQ(line.number(1), from_y);
            const double across = c.y1 == c.y2 ? line.number(3) - c.y1 : line.number(2) - c.x1;
            EXPECT_LE(std::abs(across), push_limit + 1e-3);
            // The horizontal push takes the vertex's first draw and the phase, the
            // vertical one its second draw and no phase.
            const double t = static_cast<double>(i) * step;
            const double spread = (len - t) * t / len;
            const double expected_across =
                c.y1 == c.y2 ? std::cos(t / 10) * std::sqrt(spread * draws[2 * i + 1])
                             : std::sin(t / 10 + phase) * std::sqrt(spread * draws[2 * i]);
            EXPECT_NEAR(across, expected_across, 1e-3);
            widest_push = std::max(widest_push, std::abs(across));
        }
        EXPECT_GT(widest_push, 1.0);
        // The last vertex lies less than a step short of the end.
        const TracedCall& last = *lines.back();
        EXPECT_LT(std::hypot(last.number(2) - c.x2, last.number(3) - c.y2), step + push_limit);
    }
}

}  // namespace
