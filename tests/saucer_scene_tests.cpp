// The saucer scene: the large saucer and the stick figure, the set-up, the loop's
// walkers, cruising and beaming, and the departure, read from the screen and from
// the trace of platform calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "saucer/saucer_scene.h"
#include "support/scene_rig.h"

namespace {

using dv::Display;
using dv::test::character;
using dv::test::TracedCall;
using dv::test::SceneRig;

using dv::test::num;

// Starts inside out, with left and top at the screen's size and right and bottom at -1, so the
// first differing pixel sets all four edges. If nothing differs, count stays 0 and the edges keep
// these impossible values.
struct Extent {
    int left = Display::width, top = Display::height, right = -1, bottom = -1;
    int count = 0;
};

// Where the screen differs from `background`.
Extent extentOfAllBut(const SceneRig& t, int background) {
    Extent e;
    for (int y = 0; y < Display::height; ++y) {
        for (int x = 0; x < Display::width; ++x) {
            if (t.pixel(x, y) == background) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            ++e.count;
        }
    }
    return e;
}

// Copies the matching calls in trace order, so an index into the result is an order of occurrence:
// element 0 is the first such call.
std::vector<TracedCall> named(const std::vector<TracedCall>& calls, const std::string& name) {
    std::vector<TracedCall> out;
    for (const TracedCall& c : calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

int countNamed(const std::vector<TracedCall>& calls, const std::string& name) {
    return static_cast<int>(named(calls, name).size());
}

// The calls on one block store, by name, e.g. "pasteBlock" on "beamStore".
std::vector<TracedCall> onStore(const std::vector<TracedCall>& calls, const std::string& name,
                                const std::string& store) {
    std::vector<TracedCall> out;
    for (const TracedCall& c : named(calls, name)) {
        for (const std::string& arg : c.args) {
            // The store may sit at a different argument position in each kind of call, so every
            // argument is compared. The break keeps a call from being added twice if the name
            // appears in it more than once.
            if (arg == store) {
                out.push_back(c);
                break;
            }
        }
    }
    return out;
}

// Reads a screen rectangle row by row, left to right. That is the order in which a block store
// lists its pixels, so the result can be compared directly with a captured block.
std::vector<int> screenRows(const SceneRig& t, int x, int y, int width, int height) {
    std::vector<int> pixels;
    for (int row = y; row < y + height; ++row) {
        for (int col = x; col < x + width; ++col) pixels.push_back(t.pixel(col, row));
    }
    return pixels;
}

// ---- The saucer figure

TEST(SaucerFigure, AtScaleZeroLeavesOnlyItsPointInAttribute13) {
    SceneRig t;
    // On a ground of 5, pixels painted in attribute 0 count as changes too. On a black screen a
    // stray blanking box would go unnoticed.
    t.machine.fillBox(0, 0, 639, 479, 5);
    dv::drawSaucer(t.machine, 320, 240, 0);
    const Extent changed = extentOfAllBut(t, 5);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(t.pixel(320, 240), 13);
}

TEST(SaucerFigure, AtScaleOneHasItsPartsInTheirAttributes) {
    SceneRig t;
    dv::drawSaucer(t.machine, 320, 100, 1);
    const struct {
        int x, y, attribute;
        const char* part;
    } probes[] = {
        {320, 70, 13, "antenna"},
        {404, 150, 13, "dome, above the hull"},
        {320, 150, 2, "face outline"},
        {320, 135, 0, "inside the face"},
        {310, 110, 2, "left eye, filled"},
        {315, 110, 10, "left eye's rim"},
        {330, 110, 2, "right eye, filled"},
        {320, 200, 8, "hull fill"},
        {320, 240, 7, "hull rim"},
        {320, 220, 15, "upper light band, drawn below the axis"},
        {320, 210, 15, "lower light band"},
        {412, 200, 8, "the dome's lower end, filled over by the hull"},
    };
    // Each probe reads one pixel after the whole figure is drawn, so the table also fixes the
    // drawing order: where parts overlap, the later one must show, as at the dome's lower end.
    for (const auto& p : probes) {
        EXPECT_EQ(t.pixel(p.x, p.y), p.attribute) << p.part << " at " << p.x << "," << p.y;
    }
}

TEST(SaucerFigure, ALargerRedrawNearbyCoversAllButTheOldAntennaTop) {
    // As in the departure: the next scale at a place 2 pixels over.
    const float first = 0.5f;
    // Scale 0.5 grows to 0.5 * 1.05 + 0.03 = 0.555, the same growth rule that the departure test
    // checks step by step.
    const float next = first * 1.05f + 0.03f;
    SceneRig both;
    dv::drawSaucer(both.machine, 212, 250, first);
    dv::drawSaucer(both.machine, 214, 250, next);
    // The reference screen holds just the new saucer, so any pixel that differs between the two
    // screens is a remnant of the old one.
    SceneRig alone;
    dv::drawSaucer(alone.machine, 214, 250, next);

    int differing = 0;
    for (int y = 0; y < Display::height; ++y) {
        for (int x = 0; x < Display::width; ++x) {
            if (both.pixel(x, y) == alone.pixel(x, y)) continue;
            ++differing;
            // Only the old antenna (230 to 240) above the new dome box (from 239) stays.
            EXPECT_EQ(x, 212);
            EXPECT_GE(y, 230);
            EXPECT_LT(y, 239);
        }
    }
    // Without this the loop above would also pass on two identical screens, where its three
    // position checks do not run at all.
    EXPECT_GT(differing, 0);
    // The hull is filled in attribute 8 inside its rim.
    EXPECT_EQ(alone.pixel(214, 250 + 100 * next), 8);
}

// ---- The stick figure

TEST(StickFigure, PhaseSignPicksThePoseAndItsExtent) {
    struct Case {
        float phase;
        int left, right;
    };
    // A negative phase gives the wide pose, 3 pixels to each side of the axis, and zero or more
    // gives the narrow one, 1 pixel to each side. The smallest negative float shows that the
    // switch lies exactly at zero. Both poses span the same 12 rows, 99 to 110.
    const Case cases[] = {
        {-1, 97, 103},
        {-std::numeric_limits<float>::denorm_min(), 97, 103},
        {0, 99, 101},
        {1, 99, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        SceneRig t;
        dv::drawStickFigure(t.machine, 100, 100, 2, c.phase);
        const Extent e = extentOfAllBut(t, 0);
        EXPECT_EQ(e.left, c.left);
        EXPECT_EQ(e.right, c.right);
        EXPECT_EQ(e.top, 99);
        EXPECT_EQ(e.bottom, 110);
        EXPECT_EQ(t.pixel(100, 100 - 1), 2);
    }
}

TEST(StickFigure, ErasingNeedsThePoseThatDrewIt) {
    struct Case {
        float drawn, erased;
        bool leavesPixels;
    };
    // Only the sign of the phase matters for erasing: -1 and -2 share a pose, as do 1 and 0, so
    // those pairs cancel out. Erasing -1 with 0 draws the narrow pose over the wide one and leaves
    // its outer pixels.
    const Case cases[] = {{-1, -2, false}, {1, 0, false}, {-1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drawn << " erased with " << c.erased);
        SceneRig t;
        // Fractional coordinates check that drawing and erasing round to the same pixels.
        dv::drawStickFigure(t.machine, 100.4f, 99.6f, 2, c.drawn);
        dv::drawStickFigure(t.machine, 100.4f, 99.6f, 0, c.erased);
        EXPECT_EQ(extentOfAllBut(t, 0).count > 0, c.leavesPixels);
    }
}

// ---- The set-up

TEST(SaucerSetUp, PlacesWalkersAndStartsTheSceneState) {
    SceneRig t;
    // Set-up takes the column of its first saucer from cursorX, so an arbitrary value here must
    // turn up again in the pixel check at the end.
    t.run.cursorX = 123;
    dv::setUpSaucerScene(t.run);
    const dv::Run& run = t.run;
    // Walkers are numbered from 1 to 50, so element 0 is left out.
    for (int i = 1; i <= 50; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(run.walkerX[i], 15);
        EXPECT_LT(run.walkerX[i], 615);
        EXPECT_EQ(std::fabs(run.walkerPhase[i]), 1);
        // The speed's sign is the walking direction, so the bounds apply to its size: at least 0.5
        // and below 1.
        EXPECT_GE(std::fabs(run.walkerSpeed[i]), 0.5f);
        EXPECT_LT(std::fabs(run.walkerSpeed[i]), 1);
    }
    EXPECT_EQ(run.groundY, 400);
    EXPECT_EQ(run.prevSaucerX, 1);
    EXPECT_EQ(run.prevSaucerY, 1);
    EXPECT_EQ(run.figurePose, 1);
    EXPECT_EQ(run.beaming, 0);
    EXPECT_EQ(run.saucerScale, 0);
    // The scale-0 saucer at the night scene's last face position.
    EXPECT_EQ(t.pixel(123, 400), 13);
}

TEST(SaucerSetUp, CapturesTheBlankBlockAndTheSpriteBeforeTheBackdrop) {
    SceneRig t;
    dv::setUpSaucerScene(t.run);
    const std::vector<TracedCall> calls = t.calls();
    // Four draws per walker come first.
    std::size_t i = 0;
    while (i < calls.size() && calls[i].name != "captureBlock") ++i;
    // 50 walkers with four draws each make 200. The count pins how much of the random sequence is
    // used before the first capture. If no capture exists, the scan runs to the end of the trace
    // and the size assertion below fails.
    EXPECT_EQ(countNamed({calls.begin(), calls.begin() + i}, "randomUnit"), 200);

    const auto captures = named(calls, "captureBlock");
    // An assertion, because the loop below indexes the first three captures. Later ones are
    // allowed and not checked.
    ASSERT_GE(captures.size(), 3u);
    struct Capture {
        float x1, y1, x2, y2;
        std::string store;
    };
    const Capture expected[] = {
        {7, 0, 13, 11, "beamStore"},
        {88, 90, 112, 106, "saucerBackground"},
        {88, 90, 112, 106, "saucerSprite"},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(expected[k].store);
        const TracedCall& c = captures[k];
        EXPECT_EQ(num(c, 0), expected[k].x1);
        EXPECT_EQ(num(c, 1), expected[k].y1);
        EXPECT_EQ(num(c, 2), expected[k].x2);
        EXPECT_EQ(num(c, 3), expected[k].y2);
        EXPECT_EQ(c.args.at(4), expected[k].store);
    }

    // The background block is blank; the sprite holds the small saucer.
    const dv::BlockStore& background = t.run.saucerBackground;
    // Block corners are inclusive: 88 to 112 is 25 columns and 90 to 106 is 17 rows.
    EXPECT_EQ(background.width(), 25);
    EXPECT_EQ(background.height(), 17);
    for (std::uint8_t p : background.pixels()) EXPECT_EQ(p, 0);
    const dv::BlockStore& sprite = t.run.saucerSprite;
    EXPECT_EQ(sprite.width(), 25);
    EXPECT_EQ(sprite.height(), 17);
    // Row 13, column 12 of a 25-wide block, which is screen point (100, 103) in the captured area.
    EXPECT_EQ(sprite.pixels()[13 * 25 + 12], 12) << "the hull below its band";

    // Then the screen is cleared, and the backdrop comes last.
    std::vector<std::string> after;
    bool spriteTaken = false;
    for (const TracedCall& c : calls) {
        if (c.name == "captureBlock" && c.args.size() > 4 && c.args[4] == "saucerSprite") {
            spriteTaken = true;
            continue;
        }
        // Random draws and plotted points are left out, so the list shows the larger steps between
        // the sprite capture and the palette change.
        if (spriteTaken && c.name != "randomUnit" && c.name != "plotPoint") after.push_back(c.name);
        // Stops at the first palette change. If that came before the sprite capture, the list
        // would stay empty and the assertion below would fail.
        if (c.name == "setPaletteEntry") break;
    }
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "clearScreen");
    EXPECT_EQ(after.back(), "setPaletteEntry");
}

// ---- The loop

TEST(SaucerLoop, FirstPassBlanksTheCornerAndPlacesTheSpriteAt300By250) {
    // The key is waiting from time 0, so the loop ends after a single pass, which the readKey
    // count confirms.
    SceneRig t({.keys = dv::test::keysAt({{0.0, character('x')}})});
    dv::setUpSaucerScene(t.run);
    // Makes sure the corner has something drawn in it before the loop runs. Otherwise finding it
    // blank afterwards would prove nothing.
    bool tileSeen = false;
    for (int y = 1; y <= 10; ++y) {
        for (int x = 1; x <= 10; ++x) tileSeen = tileSeen || t.pixel(x, y) != 0;
    }
    EXPECT_TRUE(tileSeen);

    // Remembering the trace length here keeps the set-up's own calls out of the counts below.
    const std::size_t start = t.trace.lines.size();
    dv::runSaucerScene(t.run);
    const std::vector<TracedCall> calls = t.callsSince(start);
    EXPECT_EQ(countNamed(calls, "readKey"), 1);

    const auto pastes = named(calls, "pasteBlock");
    // Each pass pastes the blank block at the previous position and then the sprite at the new
    // one. Set-up leaves the previous position at (1, 1), so the first erase lands in the corner.
    ASSERT_EQ(pastes.size(), 2u);
    EXPECT_EQ(num(pastes[0], 0), 1);
    EXPECT_EQ(num(pastes[0], 1), 1);
    EXPECT_EQ(pastes[0].args[2], "saucerBackground");
    EXPECT_EQ(num(pastes[1], 0), 300);
    EXPECT_EQ(num(pastes[1], 1), 250);
    EXPECT_EQ(pastes[1].args[2], "saucerSprite");

    for (int v : screenRows(t, 1, 1, 25, 17)) EXPECT_EQ(v, 0);
    const auto& sprite = t.run.saucerSprite.pixels();
    EXPECT_EQ(screenRows(t, 300, 250, 25, 17), std::vector<int>(sprite.begin(), sprite.end()));
    EXPECT_EQ(t.run.prevSaucerX, 300);
    EXPECT_EQ(t.run.prevSaucerY, 250);
    EXPECT_EQ(t.run.figureY, 400);
}

TEST(SaucerLoop, ALapIs126CruisingPassesAndDipsBelow259Only2Point3To4) {
    SceneRig t;
    dv::setUpSaucerScene(t.run);
    dv::Run& run = t.run;
    int passes = 0;
    std::vector<float> lowAngles;
    // The test comes after the body because an angle of 0 marks both the start and the end of a
    // lap. The limit of 1000 passes ends the loop if the angle does not come back to exactly 0.
    do {
        // Read before the call, because cruiseSaucer places the saucer from this angle and then
        // advances it.
        const float angle = run.pathAngle;
        dv::cruiseSaucer(run);
        run.beaming = 0;  // cruise on whatever the roll said
        ++passes;
        EXPECT_GE(run.saucerX, 200);
        EXPECT_LE(run.saucerX, 400);
        EXPECT_GE(run.saucerY, 240);
        EXPECT_LE(run.saucerY, 260);
        if (run.saucerY > 259) lowAngles.push_back(angle);
    } while (run.pathAngle != 0 && passes < 1000);
    EXPECT_EQ(passes, 126);
    // 18 passes from 2.3 to 4.0 fit a step of 0.1. The angle is a running float sum, so its ends
    // are compared with a tolerance.
    ASSERT_EQ(lowAngles.size(), 18u);
    EXPECT_NEAR(lowAngles.front(), 2.3, 1e-4);
    EXPECT_NEAR(lowAngles.back(), 4.0, 1e-4);
}

TEST(SaucerLoop, ACruiseStartsABeamingOnlyLowOnThePathAndOnARollBelowTwo) {
    SceneRig t;
    dv::setUpSaucerScene(t.run);
    dv::Run& run = t.run;
    int beamings = 0;
    // Twenty laps of 126 passes, each with 18 low ones, give 360 passes on which a beaming could
    // start.
    for (int pass = 0; pass < 20 * 126; ++pass) {
        dv::cruiseSaucer(run);
        const bool due = run.saucerY > 259 && run.beamRoll < 2;
        ASSERT_EQ(run.beaming, due ? 1 : 0) << "y " << run.saucerY << ", roll " << run.beamRoll;
        beamings += due ? 1 : 0;
        // Cleared after each pass, so a beaming that has started cannot carry over into the next
        // pass's check.
        run.beaming = 0;
    }
    // Guards against a run in which no beaming was ever due and the check above compared nothing
    // but zeros.
    EXPECT_GT(beamings, 0);
}

TEST(SaucerLoop, ABeamingLasts126PassesAndLeavesTheColumnClean) {
    SceneRig t;
    dv::setUpSaucerScene(t.run);
    dv::Run& run = t.run;
    // Angle 3 lies in the low stretch from 2.3 to 4.0, where a beaming can start. The flag is then
    // set by hand, so the test does not depend on the roll.
    run.pathAngle = 3;
    dv::cruiseSaucer(run);
    run.beaming = 1;
    ASSERT_EQ(run.figureY, 400);
    // Left edge of the 7-pixel column. The figure's axis is at saucerX + 10 and its wide pose
    // reaches 3 pixels to each side, so the column covers it exactly.
    const float columnX = run.saucerX + 7;

    std::vector<int> cleanColumn;
    int passes = 0;
    while (run.beaming != 0 && passes < 1000) {
        const std::size_t start = t.trace.lines.size();
        dv::beamFigure(run);
        ++passes;
        const float figureY = run.figureY;
        // The figure rises one pixel per pass from 400, so pass 5 is at 395 and pass 126 at 274.
        ASSERT_EQ(figureY, 400 - passes);
        const std::vector<TracedCall> calls = t.callsSince(start);
        SCOPED_TRACE(figureY);
        const auto restores = onStore(calls, "pasteBlock", "beamStore");
        const auto captures = onStore(calls, "captureBlock", "beamStore");
        // At 395 the column is captured but not yet restored. From 394 to 275 each pass makes one
        // restore and one capture. The last pass, at 274, makes a second restore, which leaves the
        // column clean.
        EXPECT_EQ(restores.size(), (figureY < 395 ? 1u : 0u) + (figureY < 275 ? 1u : 0u));
        ASSERT_EQ(captures.size(), figureY <= 395 ? 1u : 0u);
        if (!captures.empty()) {
            EXPECT_EQ(num(captures[0], 0), columnX);
            EXPECT_EQ(num(captures[0], 1), 275);
            EXPECT_EQ(num(captures[0], 3), 395);
        }
        // Particles (two draws each) and the 25 lights.
        EXPECT_EQ(countNamed(calls, "randomUnit"), (figureY < 395 ? 100 : 0) + 25);
        // The first capture is taken before any particles are drawn, so it is the reference for
        // the final check. It is copied because later passes capture into the same store again.
        if (figureY == 395) {
            const auto& p = run.beamStore.pixels();
            cleanColumn.assign(p.begin(), p.end());
        }
    }
    EXPECT_EQ(passes, 126);
    EXPECT_EQ(run.lastFigureY, 274);
    // Seven columns by rows 275 to 395 inclusive, which makes 121 rows.
    ASSERT_EQ(cleanColumn.size(), 7u * 121u);
    EXPECT_EQ(screenRows(t, static_cast<int>(std::nearbyint(columnX)), 275, 7, 121), cleanColumn);

    // The next beaming's first erase is at the height the last one ended at.
    dv::cruiseSaucer(run);
    run.beaming = 1;
    const std::size_t start = t.trace.lines.size();
    dv::beamFigure(run);
    const auto heads = named(t.callsSince(start), "drawEllipse");
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(num(heads[0], 0), float(dv::ext(run.saucerX) + 10));
    EXPECT_EQ(num(heads[0], 1), 274);
    EXPECT_EQ(num(heads[0], 3), 0) << "drawn in the background attribute";
}

TEST(SaucerLoop, WalkersTurnOnlyBeyondTheirBoundsAndCycleTheirPhase) {
    struct Case {
        float x, speed, phase;
        float nextX, nextPhase;
    };
    // The bound is tested before the move, and a step is twice the speed. At 620 the walker still
    // goes on to 621.5, but at 620.5 it turns and steps back to 619. The left bound of 10 works
    // the same way. The phase runs -2, -1, 0, 1 and then returns to -2.
    const Case cases[] = {
        {620, 0.75f, -2, 621.5f, -1},   {620.5f, 0.75f, -1, 619, 0},
        {10, -0.75f, 0, 8.5f, 1},       {9.5f, -0.75f, 1, 11, -2},
        {300, -0.5f, -2, 299, -1},
    };
    SceneRig t;
    dv::Run& run = t.run;
    run.groundY = 400;
    // The remaining walkers stand still in mid-screen, away from both bounds, so each one has
    // defined values when the step runs.
    for (int i = 1; i <= 50; ++i) {
        run.walkerX[i] = 300;
        run.walkerSpeed[i] = 0;
        run.walkerPhase[i] = 1;
    }
    // Spread over the first, the middle and the last walkers.
    const int walkers[] = {1, 2, 25, 49, 50};
    for (int i = 0; i < 5; ++i) {
        run.walkerX[walkers[i]] = cases[i].x;
        run.walkerSpeed[walkers[i]] = cases[i].speed;
        run.walkerPhase[walkers[i]] = cases[i].phase;
    }
    dv::stepWalkers(run);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(walkers[i]);
        EXPECT_EQ(run.walkerX[walkers[i]], cases[i].nextX);
        EXPECT_EQ(run.walkerPhase[walkers[i]], cases[i].nextPhase);
    }
}

TEST(SaucerLoop, WalkersEraseThemselvesWithTheirOldPose) {
    SceneRig t;
    dv::Run& run = t.run;
    run.groundY = 400;
    for (int i = 1; i <= 50; ++i) {
        run.walkerX[i] = 12.0f * i;
        run.walkerSpeed[i] = (i % 2 == 0 ? 0.7f : -0.9f);
        run.walkerPhase[i] = (i % 2 == 0 ? 1.0f : -1.0f);
    }
    // Seven passes take each walker through the whole four-phase cycle, so both changes of pose
    // occur. An erase with the new pose instead of the old one would leave pixels behind.
    for (int pass = 0; pass < 7; ++pass) dv::stepWalkers(run);
    // Removes the figures still standing, each with its current place and phase, so anything left
    // on the screen is a trail.
    for (int i = 1; i <= 50; ++i) {
        dv::drawStickFigure(t.machine, run.walkerX[i], run.groundY, 0, run.walkerPhase[i]);
    }
    EXPECT_EQ(extentOfAllBut(t, 0).count, 0);
}

TEST(SaucerLoop, AnyKeyEndsTheLoopAndQuestionMarkShowsTheCreditFirst) {
    struct Case {
        char key;
        bool credit;
    };
    for (const Case c : {Case{'x', false}, Case{'?', true}}) {
        SCOPED_TRACE(c.key);
        SceneRig t({.keys = dv::test::keysAt({{0.0, character(c.key)}})});
        dv::setUpSaucerScene(t.run);
        const std::size_t start = t.trace.lines.size();
        dv::runSaucerScene(t.run);
        const auto texts = named(t.callsSince(start), "printText");
        EXPECT_EQ(!texts.empty(), c.credit);
        if (c.credit) {
            EXPECT_EQ(texts[0].args[0], "Sia programa parase Vardenaitiskis");
        }
        EXPECT_EQ(t.run.lastKey, "");
    }
}

// ---- The departure

TEST(Departure, GrowsIn22StepsToScale1155WithLowTonesAndNoKeyRead) {
    // A key is waiting from the start, so the absence of readKey calls shows that the departure
    // cannot be cut short.
    SceneRig t({.keys = dv::test::keysAt({{0.0, character('x')}})});
    dv::Run& run = t.run;
    run.saucerX = 300;
    run.saucerY = 250;
    dv::runDeparture(run);
    const std::vector<TracedCall> calls = t.calls();
    EXPECT_EQ(countNamed(calls, "readKey"), 0);
    EXPECT_EQ(countNamed(calls, "clockSeconds"), 0);

    const auto& tones = t.machine.speaker().tones();
    // One tone for each of the 22 growth steps.
    ASSERT_EQ(tones.size(), 22u);
    for (const dv::Tone& tone : tones) {
        EXPECT_GE(tone.frequency_hz, 50);
        EXPECT_LE(tone.frequency_hz, 100);
    }
    for (const TracedCall& call : named(calls, "playTone")) EXPECT_EQ(num(call, 1), 0.3f);

    // The first blanking box of each saucer starts 200 scale units left of its axis.
    const auto boxes = named(calls, "fillBox");
    ASSERT_EQ(boxes.size(), 44u);
    std::vector<double> scales;
    // Each saucer fills two boxes, hence the step of 2. The axis stays at 312, which is saucerX
    // 300 plus 12, so a left edge at 306 gives (312 - 306) / 200 = 0.03.
    for (std::size_t i = 0; i < boxes.size(); i += 2) scales.push_back((312 - num(boxes[i], 0)) / 200);
    // Each scale is the last one times 1.05 plus 0.03, starting from 0: 0.03, then 0.0315 + 0.03 =
    // 0.0615, then 0.0946. After 22 steps this reaches 1.1552.
    const std::pair<int, double> expected[] = {{0, 0.03},    {1, 0.0615},  {2, 0.0946},
                                               {3, 0.1293},  {20, 1.0716}, {21, 1.1552}};
    for (const auto& [step, scale] : expected) EXPECT_NEAR(scales[step], scale, 1e-4) << step;
    EXPECT_NEAR(run.saucerScale, 1.1552, 1e-4);
    EXPECT_EQ(run.saucerX, 300);
    EXPECT_EQ(t.pixel(312, 250 + 100 * 1.1552f), 8) << "the hull's centre";
}

TEST(Departure, DriftsTwoPixelsAPassTowardThe300Column) {
    struct Case {
        float start;
        float firstAxis, final;
    };
    // Starts at 300 and 301 stay where they are, while 299 steps over to 301 and 302 back to 300.
    // The far starts do not arrive: 22 passes of 2 pixels cover 44, so 200 ends at 244 and 400 at
    // 356.
    const Case cases[] = {
        {298, 312, 300}, {299, 313, 301}, {300, 312, 300}, {301, 313, 301},
        {302, 312, 300}, {200, 214, 244}, {400, 410, 356},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SceneRig t;
        t.run.saucerX = c.start;
        t.run.saucerY = 250;
        dv::runDeparture(t.run);
        const auto antennas = named(t.calls(), "drawLine");
        // Each saucer draws one line, its antenna, so the line's x gives the axis on every pass.
        // The first already includes a move: from 200 it is 202 + 12 = 214.
        ASSERT_EQ(antennas.size(), 22u);
        EXPECT_EQ(num(antennas.front(), 0), c.firstAxis);
        EXPECT_EQ(num(antennas.back(), 0), c.final + 12);
        EXPECT_EQ(t.run.saucerX, c.final);
    }
}

}  // namespace
