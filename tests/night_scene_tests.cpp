// The night scene as the platform sees it: the calls it makes, in order, and the
// pixels it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "night/night_scene.h"
#include "support/scene_rig.h"

namespace dv {
namespace {

using test::SceneRig;
using test::TracedCall;

// Builds and runs the night scene on a SceneRig, then turns the recorded trace into a list of
// calls and checks their order, arguments and times. buildNightScene places and draws the faces
// and fills the arrays of the run, so it comes before runNightScene, which animates them until a
// scripted key ends the scene. The first drawing of the smiley's head divides the two parts in the
// trace, and tests of the animation start looking from there. Expected positions come from the
// run's own arrays, since the faces are placed at random. Two tests also look at the display's
// pixels or colour.
const std::string warning =
    "       O dabar, maziems vaikams geriau butu pasitraukti nuo ekrano...";
const std::string credit = "Sia programa parase Vardenaitiskis";
// Two thirds as a single holds it, written out to nine digits.
constexpr double open_aspect = 0.666666687;

// Arguments arrive as singles: compare them as singles.
bool same(double traced, double expected) {
    return static_cast<float>(traced) == static_cast<float>(expected);
}

// The attribute the display takes from a traced colour: nearest, ties to even.
double attribute(double traced) { return std::nearbyint(static_cast<float>(traced)); }

// Position and radius must match as singles, the colour after rounding to an attribute. The aspect
// is not looked at, so callers that care check it with aspectOf.
bool isEllipse(const TracedCall& c, double x, double y, double radius, double colour) {
    return c.name == "drawEllipse" && same(c.number(0), x) && same(c.number(1), y) &&
           same(c.number(2), radius) && attribute(c.number(3)) == colour;
}

// An ellipse traced with four arguments was drawn without an aspect and counts as a circle, 1.0.
double aspectOf(const TracedCall& c) { return c.args.size() > 4 ? c.number(4) : 1.0; }

// Index of the smiley's head: everything after it is the animation.
std::size_t animationStart(const std::vector<TracedCall>& calls) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (isEllipse(calls[i], 580, 406, 10, 15)) return i;
    }
    // Marks the test as failed without stopping it. The returned size makes the callers' loops run
    // over nothing instead of reading past the end.
    ADD_FAILURE() << "no smiley drawn";
    return calls.size();
}

std::vector<std::string> printedTexts(const std::vector<TracedCall>& calls, std::size_t from = 0) {
    std::vector<std::string> texts;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].name == "printText") texts.push_back(calls[i].args.at(0));
    }
    return texts;
}

// Works on its own copy: "abcd" by 1 gives "bcda". A turn to the right by n is a turn to the left
// by the length less n, and columns must not exceed the length.
std::string turnedLeft(std::string text, std::size_t columns) {
    std::rotate(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(columns), text.end());
    return text;
}

TEST(RayedDisc, DrawsSixteenShadedRingsOfEightCirclesThenTwentyOneRays) {
    SceneRig rig;
    const float x = 100, y = 200;
    drawRayedDisc(rig.machine, x, y);
    const std::vector<TracedCall> calls = rig.calls();

    const int ringAttributes[16] = {14, 13, 12, 11, 10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1};
    const int offsets[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    // 16 rings of 8 circles, one random draw and 21 rays. The fixed indices below depend on this
    // count.
    ASSERT_EQ(calls.size(), 128u + 1u + 21u);
    for (int ring = 0; ring < 16; ++ring) {
        for (int k = 0; k < 8; ++k) {
            const TracedCall& c = calls[static_cast<std::size_t>(ring * 8 + k)];
            // A ring's number is also its radius, so ring 0 is eight circles of radius 0 around
            // the centre, and the shade darkens from attribute 14 to 1 on the way out.
            EXPECT_TRUE(isEllipse(c, x + offsets[k][0], y + offsets[k][1], ring, ringAttributes[ring]))
                << "ring " << ring << " circle " << k << ": " << rig.trace.lines[ring * 8 + k];
            EXPECT_EQ(aspectOf(c), 1.0);
        }
    }

    ASSERT_EQ(calls[128].name, "randomUnit");
    // One draw decides the colour of all the rays: below a half 14, otherwise 15.
    const double rayColour = calls[128].resultNumber() < 0.5 ? 14 : 15;
    for (std::size_t i = 129; i < calls.size(); ++i) {
        const TracedCall& c = calls[i];
        ASSERT_EQ(c.name, "drawLine");
        EXPECT_EQ(attribute(c.number(4)), rayColour);
        // Each ray runs outwards from radius 15 to 18 along one angle.
        const double dx1 = c.number(0) - x, dy1 = c.number(1) - y;
        const double dx2 = c.number(2) - x, dy2 = c.number(3) - y;
        EXPECT_NEAR(std::hypot(dx1, dy1), 15, 1e-3);
        EXPECT_NEAR(std::hypot(dx2, dy2), 18, 1e-3);
        // Angle 0 points straight down; the rays turn through the right side first.
        double angle = std::atan2(dx1, dy1);
        // atan2 answers between -pi and pi, so ray 11 at 3.3 comes back as -2.98 and needs a full
        // turn added. The small margin keeps ray 0 from becoming a full turn when rounding puts it
        // just below zero.
        if (angle < -1e-4) angle += 2 * std::numbers::pi;
        EXPECT_NEAR(angle, 0.3 * static_cast<double>(i - 129), 1e-4) << rig.trace.lines[i];
        // The raw angles can be subtracted because no ray lies near the jump at pi: ray 10 is at
        // 3.0 and ray 11 at 3.3.
        EXPECT_NEAR(std::atan2(dx2, dy2) - std::atan2(dx1, dy1), 0, 1e-4);
    }
}

TEST(Smiley, DrawsHeadEyesLipsAndFiveStrokes) {
    SceneRig rig;
    drawSmiley(rig.machine, 580, 400, 15);
    const std::vector<TracedCall> calls = rig.calls();
    // The head and two eyes are ellipses; the two lips and the 15 pieces of the strokes are arcs.
    ASSERT_EQ(calls.size(), 3u + 2u + 15u);
    // The head's centre is 6 below the y passed in. animationStart looks for this same ellipse, so
    // the two must change together.
    EXPECT_TRUE(isEllipse(calls[0], 580, 406, 10, 15));
    EXPECT_TRUE(isEllipse(calls[1], 576, 402, 3, 15));
    EXPECT_TRUE(isEllipse(calls[2], 584, 402, 3, 15));
    EXPECT_FLOAT_EQ(aspectOf(calls[1]), 0.5f);
    for (std::size_t i = 3; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].name, "drawArc") << rig.trace.lines[i];
        EXPECT_EQ(calls[i].number(2), 10);
        EXPECT_EQ(calls[i].number(3), 15);
    }
    EXPECT_FLOAT_EQ(calls[3].number(5), 5.4f);
    // The last stroke, from 4 + 1.2 to 4.1 + 1.2, one pixel below the lower lip's centre.
    const TracedCall& last = calls.back();
    EXPECT_EQ(last.number(1), 403);
    EXPECT_NEAR(last.number(4), 5.2, 1e-5);
    EXPECT_NEAR(last.number(5), 5.3, 1e-5);
}

TEST(RotateText, TurnsByOneCharacterInEitherDirection) {
    struct Case {
        std::string text;
        std::int16_t direction;
        std::string expected;
    };
    // Direction 1 turns to the left; the other values tried, 0, 2 and -1, all turn to the right. A
    // single character comes out unchanged either way.
    const Case cases[] = {
        {"abcd", 1, "bcda"}, {"abcd", 0, "dabc"}, {"abcd", 2, "dabc"},
        {"abcd", -1, "dabc"}, {"x", 1, "x"},      {"x", 0, "x"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        rotateText(text, c.direction);
        EXPECT_EQ(text, c.expected) << c.text << " direction " << c.direction;
    }
}

TEST(RotateText, AnEmptyTextIsAnIllegalFunctionCall) {
    std::string text;
    const std::int16_t direction = 1;
    // There is no character to move from one end to the other, and the call must report that
    // instead of returning the empty text.
    EXPECT_THROW(rotateText(text, direction), PlatformFault);
}

TEST(NightSceneBuild, PlacesFiftyFacesOnARandomGridWithOneStarEach) {
    SceneRig rig;
    buildNightScene(rig.run);
    const dv::Run& run = rig.run;
    const std::vector<TracedCall> calls = rig.calls();

    // Generation draws the 50 stars before any face.
    std::vector<const TracedCall*> stars;
    // The search stops at the first ellipse because faces plot points too, and those must not be
    // counted as stars.
    for (const TracedCall& c : calls) {
        if (c.name == "drawEllipse") break;
        if (c.name == "plotPoint") stars.push_back(&c);
    }
    EXPECT_EQ(stars.size(), 50u);
    for (const TracedCall* star : stars) {
        EXPECT_GE(star->number(0), 0);
        EXPECT_LT(star->number(0), 600);
        EXPECT_LT(star->number(1), 470);
        EXPECT_TRUE(attribute(star->number(2)) == 14 || attribute(star->number(2)) == 15);
    }

    EXPECT_GE(run.faceX[1], 80);
    EXPECT_LE(run.faceX[1], 230);
    int rows = 1;
    // The arrays count from 1. A face with the same y as the one before continues its row, 60 to
    // 110 to the right; otherwise it opens a new row 50 lower and starts again near the left edge.
    for (int i = 2; i <= 50; ++i) {
        if (run.faceY[i] == run.faceY[i - 1]) {
            EXPECT_GE(run.faceX[i] - run.faceX[i - 1], 60) << "face " << i;
            EXPECT_LT(run.faceX[i] - run.faceX[i - 1], 110) << "face " << i;
        } else {
            ++rows;
            EXPECT_TRUE(same(run.faceY[i], run.faceY[i - 1] + 50.0)) << "face " << i;
            EXPECT_GE(run.faceX[i], 20);
            EXPECT_LT(run.faceX[i], 40);
        }
        EXPECT_LE(run.faceX[i], 580);
    }
    // With steps of 60 the first row can hold 9 faces and the later ones 10, so 50 faces need at
    // least 6 rows. With steps close to 110 a first row begun at 230 holds 4 and the others 5,
    // which makes 11, provided a row goes on while the next face fits within 580.
    EXPECT_GE(rows, 6);
    EXPECT_LE(rows, 11);
    EXPECT_EQ(run.cursorX, run.faceX[50]);
    // The element after the last face is still zero, so the placing stopped at 50 and wrote
    // nothing beyond.
    EXPECT_EQ(run.faceX[51], 0);
}

TEST(NightSceneBuild, DrawsEachFaceFlatEyesFirstThenHeadPupilsMouthAndOutline) {
    SceneRig rig;
    buildNightScene(rig.run);
    const dv::Run& run = rig.run;
    const std::vector<TracedCall> calls = rig.calls();

    // Skip the start draws and the generation: the first drawing begins at the first
    // clock reading.
    std::size_t at = 0;
    while (calls[at].name != "clockSeconds") ++at;
    // A clock reading and a random draw, two eyes, 150 calls for the head, three points for pupils
    // and mouth, and the outline. 150 is also the length of a whole rayed disc: 128 circles, one
    // draw and 21 rays.
    const std::size_t perFace = 2 + 2 + 150 + 3 + 1;
    // An exact match also shows that the build makes no call after the last face.
    ASSERT_EQ(calls.size() - at, 50 * perFace);
    for (int i = 1; i <= 50; ++i) {
        const double x = run.faceX[i], y = run.faceY[i];
        const std::vector<TracedCall> face(calls.begin() + static_cast<std::ptrdiff_t>(at),
                                           calls.begin() + static_cast<std::ptrdiff_t>(at + perFace));
        at += perFace;
        // The clock is read before the random spread of the first blink.
        ASSERT_EQ(face[0].name, "clockSeconds");
        ASSERT_EQ(face[1].name, "randomUnit");
        // The first blink is put off by up to two seconds, a different time for each draw, which
        // keeps the faces from blinking in step.
        EXPECT_FLOAT_EQ(run.blinkClock[i],
                        static_cast<float>(face[0].resultNumber() + 2 * face[1].resultNumber()));
        EXPECT_TRUE(isEllipse(face[2], x, y, 5, 8));
        EXPECT_TRUE(isEllipse(face[3], x + 12, y, 5, 8));
        EXPECT_EQ(aspectOf(face[2]), 0);
        EXPECT_EQ(aspectOf(face[3]), 0);
        // The disc's first circle is one to the right of its centre, so x + 7 here means a head
        // centred at x + 6.
        EXPECT_TRUE(isEllipse(face[4], x + 7, y + 3, 0, 14)) << "head at (x + 6, y + 3)";
        const std::vector<std::string> tail = {face[154].name, face[155].name, face[156].name};
        EXPECT_EQ(tail, (std::vector<std::string>{"plotPoint", "plotPoint", "plotPoint"}));
        EXPECT_EQ(attribute(face[154].number(2)), 14);
        EXPECT_TRUE(same(face[155].number(0), x + 12));
        EXPECT_TRUE(same(face[156].number(1), y + 10));
        EXPECT_EQ(attribute(face[156].number(2)), 2);
        EXPECT_TRUE(isEllipse(face[157], x + 6, y + 3, 15, 8));
        EXPECT_EQ(aspectOf(face[157]), 1);
    }
}

// Visits of face f in the animation: indices of its left eye outline in attribute 8.
std::vector<std::size_t> visitsOf(const dv::Run& run, const std::vector<TracedCall>& calls, int f) {
    std::vector<std::size_t> visits;
    for (std::size_t i = animationStart(calls); i < calls.size(); ++i) {
        // Attribute 8 tells the fresh eye from the outline of the same radius in 15 that goes over
        // an old one. Starting after the smiley leaves out the eyes drawn by the build.
        if (isEllipse(calls[i], run.faceX[f], run.faceY[f], 5, 8)) visits.push_back(i);
    }
    return visits;
}

TEST(NightSceneBlink, EyesFlattenAndOpenOverElevenVisitsGoingOverThePreviousOutlines) {
    SceneRig rig({.keys = dv::test::keysAt({{9.0, test::character('a')}})});
    buildNightScene(rig.run);
    runNightScene(rig.run);
    const dv::Run& run = rig.run;
    const std::vector<TracedCall> calls = rig.calls();
    const std::vector<std::size_t> visits = visitsOf(run, calls, 1);

    // The first blink that starts from open eyes.
    auto blinkStart = visits.begin() + 1;
    // The search begins at the second visit so that there is one before it to compare with. Open
    // eyes are at 0.667, while the tenth step of a blink reaches 0.65999, so 0.66 separates them
    // and the end of a blink is not mistaken for a start.
    while (blinkStart != visits.end() &&
           !(aspectOf(calls[*blinkStart]) < 0.66 && aspectOf(calls[blinkStart[-1]]) > 0.66)) {
        ++blinkStart;
    }
    // Eleven steps and the open visit after them are read below through the iterator, so all
    // twelve must exist.
    ASSERT_GE(visits.end() - blinkStart, 12) << "face 1 did not finish a blink";
    // The values follow two thirds of |cos(0.3 * step)|: step 1 gives 0.637, step 5 gives 0.047
    // just before the quarter turn, and step 11 gives 0.658 just past the half turn.
    const double expected[11] = {0.637, 0.550, 0.414, 0.242, 0.047, 0.151,
                                 0.337, 0.492, 0.603, 0.660, 0.658};
    for (int step = 0; step < 11; ++step) {
        const std::size_t visit = blinkStart[step];
        EXPECT_NEAR(aspectOf(calls[visit]), expected[step], 5e-4) << "step " << step + 1;
        // The six outlines before it go over the previous visit's eyes.
        const double previous = aspectOf(calls[blinkStart[step - 1]]);
        const double x = run.faceX[1], y = run.faceY[1];
        // Each row is x, radius and colour. Both old eyes are first redrawn at radius 5 in 15,
        // then ringed at 6 and 7 in 0.
        const double rings[6][3] = {{x, 5, 15}, {x + 12, 5, 15}, {x, 6, 0},
                                    {x + 12, 6, 0}, {x, 7, 0}, {x + 12, 7, 0}};
        for (int k = 0; k < 6; ++k) {
            const TracedCall& c = calls[visit - 6 + static_cast<std::size_t>(k)];
            EXPECT_TRUE(isEllipse(c, rings[k][0], y, rings[k][1], rings[k][2]))
                << "step " << step + 1 << " outline " << k;
            EXPECT_EQ(aspectOf(c), previous);
        }
    }
    // Open again, drawn without going over anything.
    const std::size_t after = blinkStart[11];
    EXPECT_FLOAT_EQ(aspectOf(calls[after]), open_aspect);
    // The going over ends with an ellipse right before the new eye, so a different call in that
    // place shows that it was left out.
    EXPECT_NE(calls[after - 1].name, "drawEllipse");
    // Open eyes before the blink.
    EXPECT_FLOAT_EQ(aspectOf(calls[blinkStart[-1]]), open_aspect);
}

TEST(NightSceneBlink, AFaceDueAtItsFirstVisitGoesOverOutlinesAtTheOrigin) {
    SceneRig rig({.keys = dv::test::keysAt({{5.0, test::character('a')}})});
    buildNightScene(rig.run);
    // Its pause ran out while the scene was still being drawn.
    rig.run.blinkClock[1] = -10;
    // Drops the calls of the build, so the trace holds the animation's run alone; the smiley is
    // drawn in that run and can still be found.
    rig.trace.lines.clear();
    runNightScene(rig.run);
    const std::vector<TracedCall> calls = rig.calls();
    const std::size_t first = visitsOf(rig.run, calls, 1).at(0);

    // No earlier visit has left a place or an aspect for this face, so the outlines fall at x 0
    // and 12, y 0, and are flat.
    const double rings[6][3] = {{0, 5, 15}, {12, 5, 15}, {0, 6, 0},
                                {12, 6, 0}, {0, 7, 0},  {12, 7, 0}};
    for (int k = 0; k < 6; ++k) {
        const TracedCall& c = calls[first - 6 + static_cast<std::size_t>(k)];
        EXPECT_TRUE(isEllipse(c, rings[k][0], 0, rings[k][1], rings[k][2])) << "outline " << k;
        EXPECT_EQ(aspectOf(c), 0);
    }
    // The new eye is nevertheless at the face's own place and already at the first step of the
    // blink.
    EXPECT_NEAR(aspectOf(calls[first]), 0.637, 5e-4);
}

TEST(NightSceneScroller, FirstTextIsTheWarningTurnedRightThenItSwingsAndCreepsLeft) {
    SceneRig rig({.keys = dv::test::keysAt({{12.0, test::character('a')}})});
    buildNightScene(rig.run);
    runNightScene(rig.run);
    const std::vector<TracedCall> calls = rig.calls();
    const std::vector<std::string> texts = printedTexts(calls, animationStart(calls));
    ASSERT_GE(texts.size(), 101u);

    // One step to the right brings the last full stop to the front, followed by the seven spaces
    // that open the text.
    EXPECT_EQ(texts[0], "." + warning.substr(0, warning.size() - 1));
    EXPECT_EQ(texts[0].substr(0, 8), ".       ");
    EXPECT_EQ(texts[24], turnedLeft(warning, warning.size() - 25)) << "25 to the right";
    // After 25 steps to the right, 26 to the left leave it one to the left of where it began.
    // Fifty batches later it is two further on, which is the slow creep.
    EXPECT_EQ(texts[50], turnedLeft(warning, 1)) << "after 51 batches";
    EXPECT_EQ(texts[100], turnedLeft(warning, 3)) << "after 101 batches";
    for (const std::string& text : texts) EXPECT_EQ(text.size(), 69u);

    // Every text goes to row 28, column 8.
    for (std::size_t i = animationStart(calls); i < calls.size(); ++i) {
        if (calls[i].name != "printText") continue;
        // The position must be set anew right before each text, with no other call in between.
        ASSERT_EQ(calls[i - 1].name, "setTextPosition");
        EXPECT_EQ(calls[i - 1].number(0), 28);
        EXPECT_EQ(calls[i - 1].number(1), 8);
    }
}

TEST(NightSceneKeys, AKeyPressedDuringGenerationEndsTheAnimationAfterItsFirstBatch) {
    SceneRig rig({.keys = dv::test::keysAt({{0.2, test::character(' ')}})});
    buildNightScene(rig.run);
    runNightScene(rig.run);
    const std::vector<TracedCall> calls = rig.calls();
    const std::size_t start = animationStart(calls);

    // The key was already waiting, yet one text appears: the scene finishes a batch before it
    // first reads the keyboard.
    EXPECT_EQ(printedTexts(calls, start).size(), 1u);
    std::vector<std::string> keys;
    for (std::size_t i = start; i < calls.size(); ++i) {
        if (calls[i].name == "readKey") keys.push_back(calls[i].result);
    }
    // Comparing the whole list shows that the keyboard was read once and that this read returned
    // the space.
    EXPECT_EQ(keys, (std::vector<std::string>{" "}));
    EXPECT_EQ(rig.run.lastKey, "");
}

TEST(NightSceneKeys, OnlyTheQuestionMarkShowsTheCredit) {
    struct Case {
        const char* name;
        KeyEvent key;
        bool credit;
    };
    // F5's scan code is the character code of "?", but an extended key never matches.
    const Case cases[] = {
        {"?", test::character('?'), true},
        {"a", test::character('a'), false},
        {"F5", test::extended(63), false},
    };
    for (const Case& c : cases) {
        SceneRig rig({.keys = dv::test::keysAt({{4.0, c.key}})});
        buildNightScene(rig.run);
        runNightScene(rig.run);
        const std::vector<std::string> texts = printedTexts(rig.calls());
        const auto credits = std::count(texts.begin(), texts.end(), credit);
        // The credit is printed twice, once to show it and once more over itself; the next test
        // shows the strip black and the colour at 0 afterwards.
        EXPECT_EQ(credits, c.credit ? 2 : 0) << c.name;
        EXPECT_EQ(rig.run.lastKey, "") << c.name;
    }
}

TEST(NightSceneKeys, TheCreditOverTheFacesLeavesABlackStripOf34Cells) {
    SceneRig rig({.keys = dv::test::keysAt({{4.0, test::character('?')}})});
    buildNightScene(rig.run);
    // Being a reference, it lets the lambda below count the pixels as they are at each call,
    // before and after the run.
    const Display& display = rig.machine.display();
    auto litInStrip = [&] {
        int lit = 0;
        // A text cell is 8 pixels wide and 16 high, so the 34 letters of the credit in the top row
        // cover 272 by 16 pixels.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 34 * 8; ++x) lit += display.pixel(x, y) != 0;
        }
        return lit;
    };
    // If the strip were black already, finding it black after the run would prove nothing.
    ASSERT_GT(litInStrip(), 0) << "choose a seed whose scene reaches the top rows";
    runNightScene(rig.run);
    EXPECT_EQ(litInStrip(), 0);
    EXPECT_EQ(display.foreground(), 0);
}

TEST(NightSceneMidnight, BatchesEndAndFacesGoOnBlinkingWhenTheClockFallsBack) {
    // Five seconds before midnight, so the clock falls back early in the run and about eleven
    // seconds remain before the key at 16.
    const std::int64_t startNs = (23LL * 3600 + 59 * 60 + 55) * 1'000'000'000LL;
    // The limit is well past the key: a scene stuck on the old clock values would run into it and
    // throw instead of hanging the test.
    SceneRig rig({.keys = dv::test::keysAt({{16.0, test::character('a')}}), .start_time_of_day_ns = startNs, .limit_seconds = 30});
    buildNightScene(rig.run);
    ASSERT_NO_THROW(runNightScene(rig.run)) << "the scene did not end by its key";
    const std::vector<TracedCall> calls = rig.calls();
    const std::size_t start = animationStart(calls);

    // The last reading before midnight and the first after it.
    std::size_t crossing = 0;
    // Lower than any reading, so the first one is not taken for a fall of the clock.
    double previous = -1;
    for (std::size_t i = start; i < calls.size(); ++i) {
        if (calls[i].name != "clockSeconds") continue;
        const double reading = calls[i].resultNumber();
        if (reading < previous) crossing = i;
        previous = reading;
    }
    ASSERT_GT(crossing, start) << "the animation did not cross midnight";

    // Batches keep their length across the crossing: the scroller steps stay about
    // one clock step apart.
    double lastPrint = -1, longestGap = 0;
    for (std::size_t i = start; i < calls.size(); ++i) {
        if (calls[i].name != "printText") continue;
        // The gap is taken from the trace's own time and not from the clock readings, so the fall
        // at midnight cannot distort it.
        if (lastPrint >= 0) longestGap = std::max(longestGap, calls[i].seconds() - lastPrint);
        lastPrint = calls[i].seconds();
    }
    // A clock step is 0.055 s, so this allows for fewer than three between two texts.
    EXPECT_LT(longestGap, 0.15);

    // Faces blink again after the first pause counted from after midnight.
    double latestEraseReading = -1;
    double reading = 0;
    for (std::size_t i = crossing; i < calls.size(); ++i) {
        if (calls[i].name == "clockSeconds") reading = calls[i].resultNumber();
        // Radius 6 in colour 0 belongs to the going over of old eyes, which happens while a face
        // blinks; the reading kept is the last one before it.
        if (calls[i].name == "drawEllipse" && calls[i].number(2) == 6 && calls[i].number(3) == 0) {
            latestEraseReading = reading;
        }
    }
    // Readings restart near zero, and a blink already under way at midnight would be over long
    // before 4. An outline this late means that a new pause was counted on the new day's clock and
    // ran out.
    EXPECT_GT(latestEraseReading, 4.0);
}

}  // namespace
}  // namespace dv
