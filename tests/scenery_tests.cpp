// The saucer scene's scenery: the backdrop's sky and ground, the small saucer with
// its light row, and the beam particles, read from the screen and the trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw/scenery.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "support/scene_rig.h"

namespace {

using dv::Display;
using dv::test::TracedCall;
using dv::test::SceneRig;

using dv::test::num;

// Keeps the calls in the order they were made, so points[i] below is the i-th point plotted,
// counted from 0. No match gives an empty vector.
std::vector<TracedCall> named(const std::vector<TracedCall>& calls, const std::string& name) {
    std::vector<TracedCall> out;
    for (const TracedCall& c : calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

// Both corners are included, so 1, 1, 10, 10 covers 100 pixels. Comparing the result with an
// expected set checks that no other attribute occurs and that each expected one occurs at least
// once.
std::set<int> attributesIn(const SceneRig& t, int left, int top, int right, int bottom) {
    std::set<int> seen;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) seen.insert(t.pixel(x, y));
    }
    return seen;
}

// ---- The backdrop

TEST(Backdrop, SetsAttribute6AndDrawsTheGroundIn0_6And8From410To469) {
    SceneRig t;
    dv::drawBackdrop(t.machine);
    EXPECT_EQ(t.machine.display().palette()[6], 0x0A0B0Cu);
    EXPECT_EQ(attributesIn(t, 0, 410, 639, 469), (std::set<int>{0, 6, 8}));
    EXPECT_EQ(attributesIn(t, 0, 470, 639, 479), (std::set<int>{0}));
    EXPECT_EQ(attributesIn(t, 0, 401, 639, 409), (std::set<int>{0}));

    const auto pastes = named(t.calls(), "pasteBlock");
    const auto boxes = named(t.calls(), "fillBox");
    ASSERT_EQ(pastes.size(), boxes.size());
    std::set<float> columns;
    float lastRow = 0;
    for (const TracedCall& p : pastes) {
        columns.insert(num(p, 0));
        lastRow = std::max(lastRow, num(p, 1));
        // The captured tile is 10 by 10, so a paste at 630, 460 reaches 639, 469, the last column
        // and the last row of the ground.
        EXPECT_LE(num(p, 0), 630);
        EXPECT_LE(num(p, 1), 460);
        EXPECT_EQ(p.args.at(3), "and");
    }
    // Covering 630 takes 70 steps of 9 or 105 steps of 6. The set counts a column once, however
    // many tiles are pasted in it.
    EXPECT_GE(columns.size(), 70u);
    EXPECT_LE(columns.size(), 105u);
    // The last column starts within one step of 630 (steps are 6 to 9).
    EXPECT_GT(*columns.rbegin(), 630 - 9);
    EXPECT_GT(lastRow, 460 - 9);
}

TEST(Backdrop, LeavesItsRandomTileInTheTopLeftCorner) {
    SceneRig t;
    dv::drawBackdrop(t.machine);
    EXPECT_EQ(attributesIn(t, 1, 1, 10, 10), (std::set<int>{6, 8}));
    const auto captures = named(t.calls(), "captureBlock");
    ASSERT_EQ(captures.size(), 1u);
    for (int a = 0; a < 2; ++a) EXPECT_EQ(num(captures[0], a), 1);
    for (int a = 2; a < 4; ++a) EXPECT_EQ(num(captures[0], a), 10);
}

TEST(Backdrop, SkyPointsTakeTheirHeightsBandOrCarryTheLastAttribute) {
    // Below 100 always white; 250 to 300 always light grey; beyond 350 always dark
    // grey; between, the band's attribute or the previous point's.
    SceneRig t;
    dv::drawBackdrop(t.machine);
    const auto points = named(t.calls(), "plotPoint");
    ASSERT_GE(points.size(), 400u);
    // Starts at 0, so a first point between 100 and 250 may also have attribute 0.
    int previous = 0;
    for (int i = 0; i < 400; ++i) {
        const float y = num(points[i], 1);
        const int colour = static_cast<int>(num(points[i], 2));
        SCOPED_TRACE(testing::Message() << "point " << i << " at height " << y);
        std::set<int> allowed;
        if (y < 100) {
            allowed = {15};
        } else if (y < 200) {
            // After a point of attribute 8, one at height 150 may be 15 or 8, but not 7. Height
            // 100 itself already belongs to this band.
            allowed = {15, previous};
        } else if (y <= 250) {
            allowed = {7, previous};
        } else if (y <= 300) {
            allowed = {7};
        } else if (y <= 350) {
            // The previous point does not count here: a carried 15 fails.
            allowed = {7, 8};
        } else {
            allowed = {8};
        }
        EXPECT_TRUE(allowed.count(colour)) << "attribute " << colour;
        previous = colour;
    }
}

TEST(Backdrop, EachSkyPointTakesSixDrawsHeightFirstAndPlaceLast) {
    SceneRig t;
    dv::drawBackdrop(t.machine);
    // Holds the draws made since the last point. A draw made before the first point would land
    // here too and break the count of six, so the sky must come before other random scenery.
    std::vector<float> draws;
    int points = 0;
    for (const TracedCall& c : t.calls()) {
        if (c.name == "randomUnit") draws.push_back(std::stof(c.result));
        if (c.name != "plotPoint") continue;
        SCOPED_TRACE(points);
        ASSERT_EQ(draws.size(), 6u);
        // The comparison is exact, so the product goes through dv::ext and is rounded to a single
        // once, at the end.
        EXPECT_EQ(num(c, 1), float(400 * dv::ext(draws[0])));
        EXPECT_EQ(num(c, 0), float(640 * dv::ext(draws[5])));
        draws.clear();
        if (++points == 400) break;
    }
    // Without this, a trace with no points would pass, since the checks above run only on a point.
    EXPECT_EQ(points, 400);
}

// ---- The small saucer and its lights

TEST(SmallSaucer, FitsTheSpriteRectangleWithItsLightsOnTheAxis) {
    SceneRig t;
    dv::drawSmallSaucer(t.machine, 100, 100, 5);
    for (int y = 0; y < Display::height; ++y) {
        for (int x = 0; x < Display::width; ++x) {
            // Around the centre 100, 100 this leaves 12 pixels to either side, 10 up and 6 down:
            // 25 by 17 in all.
            if (x >= 88 && x <= 112 && y >= 90 && y <= 106) continue;
            ASSERT_EQ(t.pixel(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_EQ(t.pixel(100, 91), 15) << "the dome's top";
    EXPECT_EQ(t.pixel(100, 105), 15) << "the dome's outer ellipse below the hull";
    EXPECT_EQ(t.pixel(100, 103), 12) << "the hull below the band";
    EXPECT_EQ(attributesIn(t, 88, 100, 112, 100).count(0), 0u) << "the lights";
}

TEST(LightRow, DrawsTwentyFiveLightsOfAttributes1To15AndNothingElse) {
    SceneRig t;
    for (int call = 0; call < 2; ++call) {
        // Marks where this call's lines begin; counted from the start of the trace, the second
        // pass would find 50 points.
        const std::size_t start = t.trace.lines.size();
        dv::drawLightRow(t.machine, 100, 100, 5);
        const auto points = named(t.callsSince(start), "plotPoint");
        ASSERT_EQ(points.size(), 25u);
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(num(points[i], 0), 88 + i);
            EXPECT_EQ(num(points[i], 1), 100);
            EXPECT_GE(num(points[i], 2), 1);
            EXPECT_LE(num(points[i], 2), 15);
        }
    }
    int lit = 0;
    for (int y = 0; y < Display::height; ++y) {
        for (int x = 0; x < Display::width; ++x) lit += t.pixel(x, y) != 0;
    }
    // The second call covers the same 25 pixels and no light is 0, so the count stays 25. Pixels
    // drawn by other means than plotPoint would show up here.
    EXPECT_EQ(lit, 25);
}

// ---- The beam particles

int stripeFor(double offset) {
    // The offset counts from x + 7, the column's left edge. An edge shared by two stripes belongs
    // to the left one: 3 gives 4, while 3.01 gives 13. Outside 0 to 6 the result is -1, which
    // matches no attribute, so the comparison fails.
    if (offset >= 0 && offset <= 1) return 1;
    if (offset > 1 && offset <= 3) return 4;
    if (offset > 3 && offset <= 5) return 13;
    if (offset > 5 && offset <= 6) return 9;
    return -1;
}

TEST(BeamParticles, ColourFourStripesAcrossTheColumnBetween275AndTheEnd) {
    struct Case {
        float x, endY;
    };
    // With endY at 275 the column has no height, and each point must lie on 275 exactly.
    for (const Case c : {Case{250.3f, 300}, Case{207, 395}, Case{399.7f, 275}}) {
        SCOPED_TRACE(testing::Message() << c.x << " to " << c.endY);
        SceneRig t;
        for (int call = 0; call < 20; ++call) dv::drawBeamParticles(t.machine, c.x, c.endY);
        const auto points = named(t.calls(), "plotPoint");
        ASSERT_EQ(points.size(), 20u * 50u);
        for (const TracedCall& p : points) {
            // Subtracting in double keeps the offset from being rounded to a single, which could
            // move it across a stripe's edge.
            const double offset = double(num(p, 0)) - c.x - 7;
            EXPECT_EQ(num(p, 2), stripeFor(offset)) << "offset " << offset;
            EXPECT_GE(num(p, 1), 275);
            EXPECT_LE(num(p, 1), c.endY);
        }
    }
}

// The first seed whose draw number `draw` (1 for the first) satisfies `wanted`:
// lets a test put a chosen random value where it needs one.
std::optional<std::uint32_t> seedWhoseDraw(int draw, const std::function<bool(float)>& wanted) {
    // Each seed gets a fresh source, and only its last draw is tested. The seed found is of use to
    // a SceneRig only while the rig draws the same sequence from it, with no extra draw before the
    // particles. The bound makes an unreachable value end in nullopt.
    for (std::uint32_t seed = 1; seed < (1u << 28); ++seed) {
        dv::RandomSource source;
        source.seed(seed);
        float u = 0;
        for (int i = 0; i < draw; ++i) u = source.unit();
        if (wanted(u)) return seed;
    }
    return std::nullopt;
}

TEST(BeamParticles, AnOffsetOfExactly1_3Or5TakesTheStripeToItsLeft) {
    const float x = 200;  // x + 7 to x + 13 are all singles: offsets land exactly
    const struct {
        double offset;
        float colour;
    } cases[] = {{1, 1}, {3, 4}, {5, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto seed = seedWhoseDraw(1, [&](float u) {
            // Has to repeat the particle's own arithmetic, rounding to a single included. For
            // offset 3, px must be 210, so the draw is about 0.5.
            const float px = x + 7 + 6 * dv::ext(u);
            return double(px) - x - 7 == c.offset;
        });
        ASSERT_TRUE(seed);
        SceneRig t({.seed = *seed});
        dv::drawBeamParticles(t.machine, x, 300);
        const auto points = named(t.calls(), "plotPoint");
        // Confirms that the seed put the first particle on the edge; otherwise the colour check
        // would say nothing about edges.
        ASSERT_EQ(double(num(points.at(0), 0)) - x - 7, c.offset);
        EXPECT_EQ(num(points[0], 2), c.colour);
    }
}

TEST(BeamParticles, AnOffsetPastTheColumnKeepsThePreviousAttribute) {
    // Here x + 13 lies just below a single, so the largest draw rounds px beyond it.
    const float x = 0.250000864f;
    const float largest = 1 - 0x1p-24f;
    for (const int point : {1, 2}) {
        SCOPED_TRACE(point);
        // A particle takes two draws, its place first, so point 1 is placed by draw 1 and point 2
        // by draw 3.
        const auto seed = seedWhoseDraw(2 * point - 1, [&](float u) { return u == largest; });
        ASSERT_TRUE(seed);
        SceneRig t({.seed = *seed});
        dv::drawBeamParticles(t.machine, x, 300);
        const auto points = named(t.calls(), "plotPoint");
        const TracedCall& p = points.at(point - 1);
        ASSERT_GT(double(num(p, 0)) - x - 7, 6);
        // The first particle has no predecessor and must get 0; the second must repeat the first
        // one's attribute.
        const float before = point == 1 ? 0.0f : num(points[point - 2], 2);
        EXPECT_EQ(num(p, 2), before);
    }
}

}  // namespace
