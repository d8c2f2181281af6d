// The emulated VGA screen: rounding, clipping, the shapes of the primitives, flood
// fill, blocks, the palette and every fault with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block_store.h"
#include "platform/display.h"
#include "platform/fault.h"
#include "platform/numbers.h"
#include "support/pictures.h"

namespace dv {
namespace {

using test::litPixels;
using test::picture;

using Draw = std::function<DrawWork(Display&)>;

// Draws on an emulated 640 by 480 screen through its public calls and checks three things: the
// pixels left behind, the DrawWork counts returned and the PlatformFault raised for bad arguments.
// Expected results come from small text pictures, from a second Display that reaches the same
// drawing by another route, or from a plain reference computation. Lines, ellipses and arcs report
// their pixels in scattered_pixels; boxes, flood fills and blocks report theirs in run_pixels.
// Coordinates, colours and radii are passed as floats and rounded by the display, so several tests
// aim at halves and at the limits of the range.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// --- Mode and palette -------------------------------------------------------

TEST(DisplayMode, LeavesABlackScreenTheEgaPaletteAndWhiteForeground) {
    Display display;
    // The screen, one palette entry, the text colour and the text position are all moved off their
    // defaults first, so that a reset which skipped one of them would show below.
    display.fillBox(0, 0, 639, 479, 5);
    display.setPaletteEntry(3, 63);
    display.setTextColour(2);
    display.setTextPosition(7, 9);
    const DrawWork work = display.setDisplayMode();
    EXPECT_EQ(litPixels(display), 0);
    // Setting the mode counts as clearing the whole screen: 640 * 480 = 307200 run pixels.
    EXPECT_EQ(work.run_pixels, 640 * 480);
    EXPECT_EQ(display.palette(), Display::defaultPalette());
    EXPECT_EQ(display.foreground(), 15);
    EXPECT_EQ(display.textRow(), 1);
    EXPECT_EQ(display.textColumn(), 1);
    // Spot checks of the packing 65536 * blue + 256 * green + red.
    EXPECT_EQ(Display::defaultPalette()[1], 65536u * 42);             // blue
    // Red sits in the lowest byte. Brown is red 42 and green 21, packed as 42 + 5376 = 5418; its
    // green is half its red, unlike a plain mix of the two at equal strength.
    EXPECT_EQ(Display::defaultPalette()[6], 42u + 256 * 21);          // brown
    EXPECT_EQ(Display::defaultPalette()[9], 21u + 256 * 21 + 65536 * 63);  // light blue
    EXPECT_EQ(Display::defaultPalette()[15], 63u + 256 * 63 + 65536 * 63);
}

TEST(Palette, EntriesChangeAndResetRestoresTheDefault) {
    Display display;
    // Red 63, green 1 and blue 2 differ from one another, so swapped components would change the
    // stored value, 63 + 256 + 131072 = 131391.
    display.setPaletteEntry(6, 63 + 256 * 1 + 65536 * 2);
    display.setPaletteEntry(15.4f, 0);  // the attribute is rounded
    EXPECT_EQ(display.palette()[6], 63u + 256 + 131072);
    EXPECT_EQ(display.palette()[15], 0u);
    display.resetPalette();
    EXPECT_EQ(display.palette(), Display::defaultPalette());
}

// --- Rounding and clipping --------------------------------------------------

TEST(Coordinates, RoundToTheNearestPixelWithTiesToEven) {
    struct Case {
        float x, y;
        int px, py;
    };
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. -0.5 becomes 0 and so
    // lands on the screen. The last pair lies a hair either side of a half, where rounding must
    // still go to the nearer pixel, 11 and 9.
    const Case cases[] = {
        {2.5f, 3.5f, 2, 4}, {1.5f, 0.5f, 2, 0}, {-0.5f, 100.49f, 0, 100}, {638.5f, 479.4f, 638, 479},
        {10.500001f, 9.499999f, 11, 9},
    };
    for (const Case& c : cases) {
        Display display;
        display.plotPoint(c.x, c.y, 7);
        EXPECT_EQ(display.pixel(c.px, c.py), 7) << c.x << ", " << c.y;
        // Together with the pixel check above, one lit pixel in total proves that nothing was
        // written at a neighbouring position as well.
        EXPECT_EQ(litPixels(display), 1) << c.x << ", " << c.y;
    }
}

// The display converts singles with the processor's own rounding and one range
// test of the result; at the limits of 16 bits, for NaN, infinities and values
// beyond the int range it must agree with toWhole.
TEST(Coordinates, ConvertAsToWholeDoesAtTheLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    // The values straddle each limit by the smallest float step. -32768.5 ties to the even -32768
    // and fits, while 32767.5 ties to 32768 and overflows. 2147480000 fits an int but not 16 bits;
    // 1e10 fits neither. 0.49999997 must give 0, though adding 0.5 in single precision and
    // truncating would give 1.
    const float values[] = {
        -32768.5f, std::nextafter(-32768.5f, -inf), std::nextafter(-32768.5f, 0.0f), -32767.5f,
        32767.5f,  std::nextafter(32767.5f, 0.0f),  std::nextafter(32767.5f, inf),   32766.5f,
        638.5f,    639.5f,                           0.49999997f,                      -0.5f,
        2147480000.0f, -2147480000.0f, 1e10f, -1e10f, inf, -inf, nan_value,
    };
    for (const float value : values) {
        bool overflows = false;
        int expected = 0;
        try {
            // toWhole serves as the reference: whether it returns or throws decides what plotPoint
            // has to do with the same value below.
            expected = toWhole(value);
        } catch (const PlatformFault&) {
            overflows = true;
        }
        Display display;
        try {
            display.plotPoint(value, 0, 1);
            // Reached only when plotPoint returned normally, so it fails exactly when toWhole
            // threw and the display did not.
            EXPECT_FALSE(overflows) << value << ": no fault";
        } catch (const PlatformFault& stop) {
            EXPECT_TRUE(overflows) << value << ": " << stop.message();
            EXPECT_EQ(stop.message(), fault::overflow) << value;
        }
        // Fitting 16 bits is not the same as being visible: 32766.5 converts to 32766 without a
        // fault, yet lights nothing. 638.5 rounds to 638 and shows, while 639.5 rounds to 640, one
        // column past the edge.
        const bool on_screen = !overflows && expected >= 0 && expected < Display::width;
        EXPECT_EQ(litPixels(display), on_screen ? 1 : 0) << value;
        if (on_screen) {
            EXPECT_EQ(display.pixel(expected, 0), 1) << value;
        }
    }
}

TEST(Coordinates, ColoursRoundToTheNearestAttributeWithTiesToEven) {
    Display display;
    display.plotPoint(0, 0, 2.5f);
    display.plotPoint(1, 0, 3.5f);
    display.plotPoint(2, 0, 15.49f);
    EXPECT_EQ(display.pixel(0, 0), 2);
    EXPECT_EQ(display.pixel(1, 0), 4);
    EXPECT_EQ(display.pixel(2, 0), 15);
}

// Drawing across an edge writes exactly the on-screen part of the same shape
// drawn 100 pixels further in, and counts only those pixels.
TEST(Clipping, EachEdgeCropsTheShapeAndCountsOnlyWhatIsOnScreen) {
    struct Edge {
        const char* name;
        float x, y;   // where the shape crosses the edge
        int dx, dy;   // the shift that brings it wholly onto the screen
    };
    // At the left edge a circle of radius 9 centred on x = 3 spans columns -6 to 12; shifted by
    // 100 it spans 94 to 112 and is whole. The shifts are whole numbers, so they cannot change how
    // a coordinate rounds.
    const Edge edges[] = {
        {"left", 3, 240, 100, 0}, {"right", 636, 240, -100, 0},
        {"top", 320, 3, 0, 100},  {"bottom", 320, 476, 0, -100},
    };
    // The shape takes its position as arguments because it is drawn twice, once across the edge
    // and once shifted inwards.
    struct Shape {
        const char* name;
        std::function<DrawWork(Display&, float, float)> draw;
    };
    const Shape shapes[] = {
        {"circle", [](Display& d, float x, float y) { return d.drawEllipse(x, y, 9, 3, 1); }},
        {"ellipse", [](Display& d, float x, float y) { return d.drawEllipse(x, y, 9, 3, 0.4f); }},
        {"arc", [](Display& d, float x, float y) { return d.drawArc(x, y, 9, 3, 0.5f, 6, 1.7f); }},
        {"line", [](Display& d, float x, float y) { return d.drawLine(x - 7, y - 9, x + 8, y + 5, 3); }},
        {"box", [](Display& d, float x, float y) { return d.fillBox(x + 6, y + 5, x - 8, y - 4, 3); }},
    };
    for (const Edge& edge : edges) {
        for (const Shape& shape : shapes) {
            Display clipped;
            Display whole;
            const DrawWork clipped_work = shape.draw(clipped, edge.x, edge.y);
            shape.draw(whole, edge.x + edge.dx, edge.y + edge.dy);
            int expected_pixels = 0;
            for (int y = 0; y < Display::height; ++y) {
                for (int x = 0; x < Display::width; ++x) {
                    // Maps a pixel of the clipped screen to its counterpart on the shifted one.
                    // For the left edge, column 0 is compared with column 100; column 639 maps to
                    // 739, which does not exist, and so must be blank.
                    const int wx = x + edge.dx;
                    const int wy = y + edge.dy;
                    const bool inside = wx >= 0 && wx < Display::width && wy >= 0 && wy < Display::height;
                    const int expected = inside ? whole.pixel(wx, wy) : 0;
                    ASSERT_EQ(clipped.pixel(x, y), expected)
                        << shape.name << " at the " << edge.name << " edge, pixel " << x << ", " << y;
                    expected_pixels += expected != 0;
                }
            }
            // These two bounds prove that the shape really crosses the edge: some of it is visible
            // and some is lost. Without them a shape wholly on or wholly off the screen could pass
            // without any clipping taking place.
            EXPECT_GT(expected_pixels, 0) << shape.name << " " << edge.name;
            EXPECT_LT(expected_pixels, litPixels(whole)) << shape.name << " " << edge.name;
            // Adding the two counts lets one check serve both the outlines, which report scattered
            // pixels, and the box, which reports run pixels.
            EXPECT_EQ(clipped_work.scattered_pixels + clipped_work.run_pixels, expected_pixels)
                << shape.name << " at the " << edge.name << " edge";
        }
    }
}

TEST(Clipping, ShapesWhollyOffTheScreenDrawNothing) {
    // The shapes miss the screen narrowly. The circle at x = -11 with radius 10 reaches column -1,
    // and the arc at 650 reaches back to column 640. The flat ellipse at y = 491 has a half height
    // of 10, so its top is row 481, below the last row, 479.
    const Draw draws[] = {
        [](Display& d) { return d.plotPoint(-1, 5, 1); },
        [](Display& d) { return d.plotPoint(640, 5, 1); },
        [](Display& d) { return d.drawLine(-5, -1, 700, -1, 1); },
        [](Display& d) { return d.drawLine(100, 480, 100, 30000, 1); },
        // Vertical lines just past the side edges, which must not wrap onto
        // the next rows' first or last column.
        [](Display& d) { return d.drawLine(640, 10, 640, 20, 1); },
        [](Display& d) { return d.drawLine(-1, 10, -1, 20, 1); },
        [](Display& d) { return d.fillBox(-30000, 0, -1, 479, 1); },
        [](Display& d) { return d.drawEllipse(-11, 240, 10, 1, 1); },
        [](Display& d) { return d.drawEllipse(320, 491, 50, 1, 0.2f); },
        [](Display& d) { return d.drawArc(650, 240, 10, 1, 0, 6, 1); },
    };
    for (const Draw& draw : draws) {
        Display display;
        const DrawWork work = draw(display);
        EXPECT_EQ(litPixels(display), 0);
        EXPECT_EQ(work.scattered_pixels + work.run_pixels, 0);
    }
}

TEST(Clipping, AVeryLongLineKeepsItsSlopeOnTheScreen) {
    Display display;
    // The full line has 60001 points, of which only those with x = y from 0 to 479 are visible.
    // Clipping may skip the steps before the screen but must arrive at the same pixels as if it
    // had walked them.
    const DrawWork work = display.drawLine(-30000, -30000, 30000, 30000, 4);
    EXPECT_EQ(work.scattered_pixels, 480);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(display.pixel(i, i), 4) << i;
    EXPECT_EQ(litPixels(display), 480);
}

// --- Points, lines and boxes ------------------------------------------------

TEST(Lines, DrawBothEndsAndTheSamePixelsInEitherDirection) {
    struct Case {
        float x1, y1, x2, y2;
        int pixels;
    };
    // A line has max(|dx|, |dy|) + 1 pixels, one for each step along its longer axis. From 7, 9 to
    // 300, 100 that is 293 + 1 = 294. The cases cover both choices of longer axis, a single point,
    // and the full width and height of the screen.
    const Case cases[] = {
        {10, 10, 20, 14, 11}, {10, 10, 14, 20, 11}, {5, 5, 5, 5, 1},   {0, 7, 639, 7, 640},
        {3, 0, 3, 479, 480},  {20, 30, 10, 40, 11}, {7, 9, 300, 100, 294},
    };
    for (const Case& c : cases) {
        Display forward;
        Display backward;
        const DrawWork work = forward.drawLine(c.x1, c.y1, c.x2, c.y2, 9);
        backward.drawLine(c.x2, c.y2, c.x1, c.y1, 9);
        EXPECT_EQ(std::memcmp(forward.pixels(), backward.pixels(), 640 * 480), 0)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        EXPECT_EQ(forward.pixel(static_cast<int>(c.x1), static_cast<int>(c.y1)), 9);
        EXPECT_EQ(forward.pixel(static_cast<int>(c.x2), static_cast<int>(c.y2)), 9);
        EXPECT_EQ(litPixels(forward), c.pixels);
        EXPECT_EQ(work.scattered_pixels, c.pixels);
        // Even the full-width horizontal line counts as scattered pixels, not as a run.
        EXPECT_EQ(work.run_pixels, 0);
    }
}

// The second line decides the tie rule. Its row is 10 - x / 2, so x = 1 gives 9.5 and is drawn on
// row 10, and x = 3 gives 8.5 and is drawn on row 9, both on the side of the starting row. The
// first line, at 0.4 rows per column, never meets a half.
TEST(Lines, StepEvenlyWithHalvesTowardsTheStart) {
    Display display;
    display.drawLine(0, 0, 10, 4, 1);
    display.drawLine(0, 10, 4, 8, 1);
    // The arguments of picture are the left column, the top row, the width and the height. The
    // text begins with a newline and then has one line per row, with '#' for a lit pixel.
    EXPECT_EQ(picture(display, 0, 0, 11, 11),
              "\n##.........\n"
              "..##.......\n"
              "....###....\n"
              ".......##..\n"
              ".........##\n"
              "...........\n"
              "...........\n"
              "...........\n"
              "....#......\n"
              "..##.......\n"
              "##.........");
}

TEST(Boxes, IncludeTheirEdgesWithCornersInEitherOrder) {
    Display a;
    Display b;
    const DrawWork work = a.fillBox(12, 5, 3, 9, 6);
    b.fillBox(3, 9, 12, 5, 6);
    EXPECT_EQ(std::memcmp(a.pixels(), b.pixels(), 640 * 480), 0);
    // Columns 3 to 12 and rows 5 to 9 are both inclusive, which gives 10 by 5 pixels; an exclusive
    // end would give 9 by 4.
    EXPECT_EQ(work.run_pixels, 10 * 5);
    EXPECT_EQ(work.scattered_pixels, 0);
    EXPECT_EQ(litPixels(a), 50);
    EXPECT_EQ(a.pixel(3, 5), 6);
    EXPECT_EQ(a.pixel(12, 9), 6);
    EXPECT_EQ(a.pixel(13, 9), 0);
}

// --- Ellipses and arcs ------------------------------------------------------

TEST(Ellipses, SmallCirclesFollowTheMidpointAlgorithm) {
    struct Case {
        int radius;
        int pixels;
        std::string shape;  // 2 * radius + 3 pixels square, centred
    };
    // The counts also show that points shared by neighbouring parts of the outline are counted
    // once. Radius 0 is a single pixel, and radius 1 is just the four axis points with the centre
    // left blank. Radius 2 has 3 pixels on the top row, 3 on the bottom and 2 on each of the three
    // rows between, 12 in all.
    const Case cases[] = {
        {0, 1, "\n...\n.#.\n..."},
        {1, 4, "\n.....\n..#..\n.#.#.\n..#..\n....."},
        {2, 12, "\n.......\n..###..\n.#...#.\n.#...#.\n.#...#.\n..###..\n......."},
        {5, 28,
         "\n.............\n"
         "....#####....\n"
         "...#.....#...\n"
         "..#.......#..\n"
         ".#.........#.\n"
         ".#.........#.\n"
         ".#.........#.\n"
         ".#.........#.\n"
         ".#.........#.\n"
         "..#.......#..\n"
         "...#.....#...\n"
         "....#####....\n"
         "............."},
    };
    for (const Case& c : cases) {
        Display display;
        const DrawWork work = display.drawEllipse(100, 100, static_cast<float>(c.radius), 2, 1);
        // The window is the circle's 2 * radius + 1 pixels plus a blank margin of one on each
        // side, so a pixel one step too far out spoils the picture. Strays further away are caught
        // by litPixels, which looks at the whole screen.
        const int side = 2 * c.radius + 3;
        EXPECT_EQ(picture(display, 100 - c.radius - 1, 100 - c.radius - 1, side, side), c.shape)
            << "radius " << c.radius;
        EXPECT_EQ(litPixels(display), c.pixels) << "radius " << c.radius;
        EXPECT_EQ(work.scattered_pixels, c.pixels) << "radius " << c.radius;
    }
}

// An outline wholly on the screen is written straight from the midpoint steps
// (a circle by its eight-fold symmetry, a squeezed ellipse as runs), one that
// reaches off the screen through the clipped quarter: both give the same pixels
// and counts, whichever axis is squeezed and however hard.
TEST(Ellipses, OutlinesOnTheScreenMatchTheirClippedSelves) {
    std::vector<int> radii;
    for (int r = 1; r <= 40; ++r) radii.push_back(r);
    // Radius 200 still fits around the centre: rows 40 to 440 and columns 120 to 520. A larger one
    // could leave the screen, and the first drawing would then no longer be the unclipped one.
    radii.insert(radii.end(), {99, 200});
    // The extremes flatten the outline completely. Aspect 0 leaves a horizontal segment, and for
    // 1000 the inverse, 0.001, quantises to 0 / 256 and leaves a vertical one.
    const float aspects[] = {1, 0.2f, 0.5f, 0.9f, 0.01f, 0, 1.1f, 3, 5, 1000};
    for (const float aspect : aspects) {
        for (const int r : radii) {
            Display whole;
            const DrawWork whole_work = whole.drawEllipse(320, 240, static_cast<float>(r), 7, aspect);
            // The scan stops because the outline reaches its widest point on the centre row. For a
            // circle of radius 5 it stops at 315, so the shift is 316, the copy is centred on x =
            // 4, and its leftmost column lands on -1.
            int left = 0;  // the outline's leftmost column
            while (whole.pixel(left, 240) == 0) ++left;
            // The copy's leftmost column falls off the screen.
            const int shift = left + 1;
            Display cut;
            const DrawWork cut_work =
                cut.drawEllipse(static_cast<float>(320 - shift), 240, static_cast<float>(r), 7, aspect);
            // Counts the lit pixels in the one column that the shift pushes off the screen. A
            // circle of radius 5 has 28 pixels, 5 of them in that column, so the copy must report
            // 23. When the width is squeezed to nothing, the whole outline lies in that column and
            // the copy must report 0.
            int lost = 0;
            for (int y = 0; y < Display::height; ++y) {
                lost += whole.pixel(left, y) != 0;
                for (int x = 0; x + shift < Display::width; ++x) {
                    ASSERT_EQ(cut.pixel(x, y), whole.pixel(x + shift, y))
                        << "radius " << r << " aspect " << aspect << " at " << x << ", " << y;
                }
            }
            EXPECT_EQ(whole_work.scattered_pixels, litPixels(whole)) << "radius " << r << " aspect " << aspect;
            EXPECT_EQ(cut_work.scattered_pixels, whole_work.scattered_pixels - lost)
                << "radius " << r << " aspect " << aspect;
        }
    }
}

// Squeezed ellipses drawn again come from the shapes the display keeps: more
// shapes than it has room for, each drawn twice and also where it reaches off the
// screen, give what a display that never drew one gives.
TEST(Ellipses, KeptShapesDrawWhatAFreshDisplayDraws) {
    // This display lives through all the passes and so builds up kept shapes, while the one it is
    // compared with is made anew for each drawing.
    Display kept;
    // Radii 32 and 33 lie on either side of the largest radius that the next test searches for
    // listed shapes, so both routes are taken.
    const int radii[] = {1, 2, 5, 6, 7, 32, 33};
    const float aspects[] = {0.6666667f, 0.5f, -0.5f, 2, 0.047158137f, 1};
    // The second and third centres put the larger outlines across the left and the bottom edge:
    // radius 5 around x = 3 reaches column -2.
    const int centres[][2] = {{320, 240}, {3, 240}, {320, 478}};
    // The second pass asks again for shapes that the first pass already drew, some of which may
    // have been displaced in between.
    for (int pass = 0; pass < 2; ++pass) {
        for (const int r : radii) {
            for (const float aspect : aspects) {
                for (const auto& [x, y] : centres) {
                    kept.clearScreen();
                    Display fresh;
                    const auto draw = [&](Display& d) {
                        return d.drawEllipse(static_cast<float>(x), static_cast<float>(y),
                                             static_cast<float>(r), 9, aspect);
                    };
                    const std::string where = "radius " + std::to_string(r) + " aspect " +
                                              std::to_string(aspect) + " at " + std::to_string(x) +
                                              ", " + std::to_string(y);
                    // The drawing itself happens inside this assertion, once on each display. The
                    // pixel comparison that follows depends on it, so the two must stay in this
                    // order.
                    ASSERT_EQ(draw(kept).scattered_pixels, draw(fresh).scattered_pixels) << where;
                    ASSERT_EQ(std::memcmp(kept.pixels(), fresh.pixels(), Display::width * Display::height), 0)
                        << where;
                }
            }
        }
    }
}

TEST(Ellipses, TwoShapesSharingAKeptSlotEachDrawTheirOwnPixels) {
    // Pairs of listed shapes (squeezed, radius up to 32) that share a slot: one
    // pair of one radius and two aspects, one of two radii and one aspect.
    EllipseShapes shapes;
    const auto slot = [&](int r, float aspect) {
        // Returns the slot's address, so two shapes share a slot exactly when the pointers are
        // equal. The aspect is passed as its raw float bits, not as a rounded number. The
        // addresses mean something only within this one EllipseShapes object.
        return &shapes.slotFor(r, std::bit_cast<std::uint32_t>(aspect));
    };
    struct Shape {
        int radius;
        float aspect;
    };
    std::vector<std::pair<Shape, Shape>> pairs;
    const float aspects[] = {0.5f, 0.75f, 2, 0.3f, 1.5f, 0.9f, 0.1f, 3};
    for (int r = 2; r <= 32 && pairs.size() < 2; ++r) {
        // Starting at r takes each pair of radii once and includes the pair of equal radii, which
        // is needed for the case of one radius with two aspects.
        for (int other = r; other <= 32; ++other) {
            for (const float a : aspects) {
                for (const float b : aspects) {
                    const bool same_radius = other == r;
                    // Shapes of equal radius must differ in aspect, and shapes of different radius
                    // must agree in it; other combinations are skipped. What remains counts only
                    // if both shapes fall into the same slot.
                    if ((same_radius ? a == b : a != b) || slot(r, a) != slot(other, b)) continue;
                    // Keeps just the first pair of each kind, so the list ends with at most two
                    // entries, one with equal radii and one with different radii.
                    if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& p) {
                            return (p.first.radius == p.second.radius) == same_radius;
                        })) {
                        pairs.push_back({{r, a}, {other, b}});
                    }
                }
            }
        }
    }
    // If a change to slotFor leaves no such pair within these radii and aspects, the test stops
    // here instead of passing without having evicted anything.
    ASSERT_EQ(pairs.size(), 2u);
    for (const auto& [first, second] : pairs) {
        Display kept;
        // Each shape in turn evicts the other, then is drawn again from its own list.
        for (const Shape& shape : {first, second, first, second}) {
            const std::string where = "radius " + std::to_string(shape.radius) + " aspect " +
                                      std::to_string(shape.aspect);
            kept.clearScreen();
            Display fresh;
            const auto draw = [&](Display& d) {
                return d.drawEllipse(320, 240, static_cast<float>(shape.radius), 9, shape.aspect);
            };
            ASSERT_EQ(draw(kept).scattered_pixels, draw(fresh).scattered_pixels) << where;
            ASSERT_EQ(std::memcmp(kept.pixels(), fresh.pixels(), Display::width * Display::height), 0) << where;
        }
    }
}

// The aspect squeezes one axis of the circle: offsets multiplied by
// min(a, 1/a) quantised to 1/256, rounded to whole pixels.
TEST(Ellipses, TheAspectSqueezesTheHeightBelowOneAndTheWidthAboveOne) {
    Display flat;
    Display tall;
    flat.drawEllipse(100, 100, 3, 5, 0.5f);
    tall.drawEllipse(100, 100, 3, 5, 2);
    // The factor is 128 / 256, so the half height is 3 * 0.5 = 1.5, rounded to 2: rows 98 to 102
    // inside a window that starts at row 97. The tall ellipse has the same extent across its
    // columns.
    EXPECT_EQ(picture(flat, 96, 97, 9, 7),
              "\n.........\n"
              "...###...\n"
              ".##...##.\n"
              ".#.....#.\n"
              ".##...##.\n"
              "...###...\n"
              ".........");
    EXPECT_EQ(picture(tall, 97, 96, 7, 9),
              "\n.......\n"
              "..###..\n"
              "..#.#..\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#...#.\n"
              "..#.#..\n"
              "..###..\n"
              ".......");
}

TEST(Ellipses, HalfAxesFollowTheQuantisedAspect) {
    struct Case {
        float radius, aspect;
        int half_width, half_height;
    };
    // The short half axis is the radius times the quantised factor. For 120 at 1.3 the inverse is
    // 0.769, quantised to 197 / 256, and 120 * 197 / 256 = 92.3 gives 92. For 200 at 0.05 the
    // factor is 12.8, rounded to 13 / 256, giving 10; cutting it to 12 would give 9. A negative
    // aspect works by its magnitude.
    const Case cases[] = {
        {200, 0.2f, 200, 40},  {200, 0.1f, 200, 20}, {200, 0.05f, 200, 10}, {120, 1.3f, 92, 120},
        {10, 0.666666687f, 10, 7}, {30, 1, 30, 30},    {5, 0, 5, 0},          {7, 1e6f, 0, 7},
        {7, -0.5f, 7, 4},
    };
    for (const Case& c : cases) {
        Display display;
        display.drawEllipse(320, 240, c.radius, 1, c.aspect);
        // The bounds start inside out, so the first lit pixel replaces all four, and a blank
        // screen leaves values that no case expects.
        int left = 640, right = -1, top = 480, bottom = -1;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (display.pixel(x, y) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_EQ(left, 320 - c.half_width) << c.radius << " " << c.aspect;
        EXPECT_EQ(right, 320 + c.half_width) << c.radius << " " << c.aspect;
        EXPECT_EQ(top, 240 - c.half_height) << c.radius << " " << c.aspect;
        EXPECT_EQ(bottom, 240 + c.half_height) << c.radius << " " << c.aspect;
    }
}

TEST(Ellipses, AspectZeroIsTheHorizontalSegmentWrittenOnce) {
    Display display;
    const DrawWork work = display.drawEllipse(50, 60, 6, 3, 0);
    EXPECT_EQ(picture(display, 43, 59, 15, 3),
              "\n...............\n"
              ".#############.\n"
              "...............");
    // The upper and lower halves fall on the same row here, yet the count is 2 * 6 + 1 = 13 and
    // not double that.
    EXPECT_EQ(work.scattered_pixels, 13);
}

// Whatever the aspect, every pixel of the outline is counted once, and the
// outline is closed: a fill from the centre stays inside it.
TEST(Ellipses, OutlinesAreCountedOnceAndHoldAFill) {
    const float radii[] = {3, 5, 15, 40, 200};
    const float aspects[] = {1, 0.2f, 0.1f, 0.05f, 0.3f, 0.5f, 0.666666687f, 1.3f, 3};
    for (const float radius : radii) {
        for (const float aspect : aspects) {
            Display display;
            const DrawWork outline = display.drawEllipse(320, 240, radius, 8, aspect);
            ASSERT_EQ(outline.scattered_pixels, litPixels(display)) << radius << " " << aspect;
            // The fill uses the outline's own colour, so the outline is its border. Where the
            // ellipse is so flat that the centre lies on the outline, the seed already has that
            // colour and nothing is painted, which also meets the bound below.
            const DrawWork fill = display.floodFill(320, 240, 8);
            // The bound is the square around the circle, (2 * radius) squared. Even for radius 200
            // it is 160000, well below the 307200 pixels of the screen.
            EXPECT_LT(fill.run_pixels, 4 * radius * radius) << radius << " " << aspect;
            EXPECT_EQ(display.pixel(0, 0), 0) << radius << " " << aspect;
        }
    }
}

TEST(Arcs, HalvesAreTheUpperAndLowerPartsOfTheEllipse) {
    const float aspects[] = {1, 0.1f, 1.3f};
    for (const float aspect : aspects) {
        Display upper;
        Display lower;
        Display whole;
        upper.drawArc(320, 240, 60, 4, 0, 3.1400001f, aspect);
        // The end, 6.28, falls 0.0032 radians short of a full turn. On radius 60 that is about 0.2
        // of a pixel, so the two halves still cover the whole ellipse. Both include the angle
        // 3.14, where they meet, so a pixel may belong to both.
        lower.drawArc(320, 240, 60, 4, 3.1400001f, 6.28000021f, aspect);
        whole.drawEllipse(320, 240, 60, 4, aspect);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool in_upper = upper.pixel(x, y) != 0;
                const bool in_lower = lower.pixel(x, y) != 0;
                ASSERT_EQ(in_upper || in_lower, whole.pixel(x, y) != 0) << x << ", " << y;
                if (in_upper) {
                    // Rows grow downwards while angles grow anticlockwise, so angles from 0 to pi
                    // lie at or above the centre row.
                    ASSERT_LE(y, 240) << aspect;
                }
                if (in_lower) {
                    ASSERT_GE(y, 240) << aspect;
                }
            }
        }
        // Both ends of the upper half lie on the centre row.
        const int half_width = aspect > 1 ? 46 : 60;
        // For aspect 1.3 the half width is 60 * 197 / 256 = 46.2, hence 46; the other two aspects
        // squeeze only the height and leave 60.
        EXPECT_NE(upper.pixel(320 - half_width, 240), 0) << aspect;
        EXPECT_NE(upper.pixel(320 + half_width, 240), 0) << aspect;
    }
}

TEST(Arcs, AFullTurnIsTheEllipseAndAStartAboveTheEndWrapsThroughZero) {
    Display full;
    Display ellipse;
    const DrawWork full_work = full.drawArc(100, 100, 20, 6, 0, 6.2831855f, 0.5f);
    const DrawWork ellipse_work = ellipse.drawEllipse(100, 100, 20, 6, 0.5f);
    EXPECT_EQ(std::memcmp(full.pixels(), ellipse.pixels(), 640 * 480), 0);
    // Start and end meet at angle 0, and equal counts show that the pixel there is not counted
    // twice.
    EXPECT_EQ(full_work.scattered_pixels, ellipse_work.scattered_pixels);

    // From 300 to 60 degrees: the right side only, through angle 0.
    Display wrapped;
    // Both ends have a cosine of 0.5, so they lie 10 columns right of the centre, at x = 110. An
    // arc taken the other way round would pass through the left side, which the loop below
    // requires to be blank.
    wrapped.drawArc(100, 100, 20, 6, 5.2359877f, 1.0471976f, 1);
    EXPECT_NE(wrapped.pixel(120, 100), 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 110; ++x) ASSERT_EQ(wrapped.pixel(x, y), 0) << x << ", " << y;
    }
}

// The smiley's mouth strokes: arcs of 0.1 radians on a radius of 10.
TEST(Arcs, ATenthOfARadianOnRadiusTenIsAboutOnePixel) {
    // Takes the values 0, 0.3, 0.6, 0.9 and 1.2; the next, 1.5, is past the limit. Each arc is 0.1
    // * 10 = 1 pixel long, and depending on where it falls on the pixel grid it may touch one
    // pixel or two, but must never vanish.
    for (float a = 0; a <= 1.39999998f; a += 0.3f) {
        Display display;
        const DrawWork work = display.drawArc(100, 100, 10, 1, 4 + a, 4.0999999f + a, 1);
        EXPECT_GE(work.scattered_pixels, 1) << a;
        EXPECT_LE(work.scattered_pixels, 2) << a;
        EXPECT_EQ(litPixels(display), work.scattered_pixels) << a;
    }
}

TEST(Arcs, NegativeAnglesCountByTheirMagnitude) {
    Display negative;
    Display positive;
    // Read as ordinary signed angles, these would fall in the lower half of the circle; by
    // magnitude they are 0.5 to 2.5, in the upper half.
    negative.drawArc(100, 100, 15, 3, -0.5f, -2.5f, 1);
    positive.drawArc(100, 100, 15, 3, 0.5f, 2.5f, 1);
    EXPECT_EQ(std::memcmp(negative.pixels(), positive.pixels(), 640 * 480), 0);
}

TEST(Arcs, RadiusZeroOrEqualEndsDrawOnePixel) {
    Display centre;
    // With radius 0 all angles lead to the centre, so the given range of 1 to 2 does not matter.
    EXPECT_EQ(centre.drawArc(50, 50, 0, 3, 1, 2, 1).scattered_pixels, 1);
    EXPECT_EQ(centre.pixel(50, 50), 3);
    Display point;
    // Equal ends mean a single point, not a full turn: angle 0 on radius 10 is the pixel ten
    // columns to the right, at 60, 50.
    EXPECT_EQ(point.drawArc(50, 50, 10, 3, 0, 0, 1).scattered_pixels, 1);
    EXPECT_EQ(point.pixel(60, 50), 3);
}

// --- Flood fill -------------------------------------------------------------

// The plain definition: breadth-first over 4-neighbours that are not the colour.
int referenceFill(std::vector<std::uint8_t>& pixels, int x, int y, std::uint8_t colour) {
    auto at = [&](int px, int py) -> std::uint8_t& { return pixels[py * 640 + px]; };
    // The seed must be on the screen, since this already indexes the pixels. A seed of the fill
    // colour is itself border, so there is nothing to paint.
    if (at(x, y) == colour) return 0;
    int filled = 0;
    std::queue<std::pair<int, int>> queue;
    queue.push({x, y});
    // Pixels are painted when they are queued, not when they are taken out. The colour test below
    // then rejects them, so none is queued twice and the number taken out is the number painted.
    at(x, y) = colour;
    while (!queue.empty()) {
        const auto [px, py] = queue.front();
        queue.pop();
        ++filled;
        const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& n : next) {
            // This must come before the colour test, which would otherwise index outside the
            // vector, or in the wrong row for a column of -1 or 640.
            if (n[0] < 0 || n[0] >= 640 || n[1] < 0 || n[1] >= 480) continue;
            if (at(n[0], n[1]) == colour) continue;
            at(n[0], n[1]) = colour;
            queue.push({n[0], n[1]});
        }
    }
    return filled;
}

// Random screens of border pixels and other colours, at densities around the
// point where regions stop percolating, have ragged, holed regions of every shape.
TEST(FloodFill, PaintsExactlyTheFourConnectedRegionOfTheSeed) {
    // The fixed seed makes runs repeatable with one standard library. The distributions below are
    // not specified to the bit, so another library may draw other screens; the reference is
    // computed from the actual pixels, so the test does not rely on them.
    std::mt19937 random(12345);
    const double densities[] = {0.2, 0.4, 0.45, 0.55};
    for (const double density : densities) {
        Display display;
        std::bernoulli_distribution is_border(density);
        std::uniform_int_distribution<int> other(0, 4);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Only 9 stops the fill. Colours 0 to 4 are all painted over, so a fill that
                // spread only through the seed's own colour would leave gaps.
                const int colour = is_border(random) ? 9 : other(random);
                if (colour != 0) display.plotPoint(static_cast<float>(x), static_cast<float>(y), static_cast<float>(colour));
            }
        }
        for (const auto& [x, y] : {std::pair{320, 240}, std::pair{0, 0}, std::pair{639, 479}}) {
            // Taken afresh for each seed, because the fills build on one another on the same
            // display. If an earlier fill has already reached the next seed, both sides must
            // report 0.
            std::vector<std::uint8_t> expected(display.pixels(), display.pixels() + 640 * 480);
            const int expected_filled = referenceFill(expected, x, y, 9);
            const DrawWork work = display.floodFill(static_cast<float>(x), static_cast<float>(y), 9);
            EXPECT_EQ(work.run_pixels, expected_filled) << density << " from " << x << ", " << y;
            EXPECT_EQ(std::memcmp(display.pixels(), expected.data(), 640 * 480), 0)
                << density << " from " << x << ", " << y;
        }
    }
}

TEST(FloodFill, DoesNotLeakThroughADiagonalBorder) {
    Display display;
    display.drawLine(100, 0, 579, 479, 5);
    const DrawWork work = display.floodFill(0, 479, 5);
    EXPECT_EQ(display.pixel(639, 0), 0);
    EXPECT_EQ(display.pixel(101, 0), 0);
    EXPECT_EQ(display.pixel(99, 0), 5);
    // Row y has y + 100 pixels left of the border, which gives 48000 + 114960 = 162960. The
    // border's pixels touch one another only at corners, so a fill that also spread diagonally
    // would cross it and give a larger count.
    EXPECT_EQ(work.run_pixels, 100 * 480 + 479 * 480 / 2);  // x < y + 100 in every row
}

TEST(FloodFill, FillsTheWholeEmptyScreenUpToItsEdges) {
    Display display;
    const DrawWork work = display.floodFill(320, 240, 12);
    EXPECT_EQ(work.run_pixels, 640 * 480);
    EXPECT_EQ(litPixels(display), 640 * 480);
}

TEST(FloodFill, ASeedOffTheScreenOrOfTheFillColourPaintsNothing) {
    struct Case {
        float x, y;
    };
    // The first four seeds lie one pixel beyond each edge and are ignored without a fault. The
    // last is the lit pixel itself, which already has the fill colour.
    const Case cases[] = {{-1, 10}, {640, 10}, {10, -1}, {10, 480}, {50, 50}};
    for (const Case& c : cases) {
        Display display;
        display.plotPoint(50, 50, 7);
        const DrawWork work = display.floodFill(c.x, c.y, 7);
        EXPECT_EQ(work.run_pixels, 0) << c.x << ", " << c.y;
        EXPECT_EQ(litPixels(display), 1) << c.x << ", " << c.y;
    }
}

// --- Blocks -----------------------------------------------------------------

// A screen where neighbouring pixels differ, so that misplaced copies show.
void paintPattern(Display& display) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The colour steps by 3 along a row and by 5 down a column, modulo 16, so it repeats
            // after 16 pixels along a row. A block moved by 200, 100 differs from what it covers
            // by 1100 modulo 16 = 12 at each pixel, so a paste that did nothing would show.
            display.plotPoint(static_cast<float>(x), static_cast<float>(y),
                              static_cast<float>((x * 3 + y * 5) % 16));
        }
    }
}

TEST(Blocks, CaptureAndCopyPasteMoveTheRectangleExactly) {
    Display display;
    paintPattern(display);
    BlockStore store("sprite", 4004);
    const DrawWork capture = display.captureBlock(124, 116, 100, 100, store);  // corners reversed
    EXPECT_EQ(store.width(), 25);
    EXPECT_EQ(store.height(), 17);
    EXPECT_EQ(capture.run_pixels, 25 * 17);
    // Keeps the screen as it was before the paste: the reference for the moved block, whose source
    // lies 200 columns left and 100 rows up, and for the surroundings, which must stay unchanged.
    const Display before = display;
    const DrawWork paste = display.pasteBlock(300, 200, store, PasteMode::Copy);
    EXPECT_EQ(paste.run_pixels, 25 * 17);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 300 && x < 325 && y >= 200 && y < 217;
            const int expected = inside ? before.pixel(x - 200, y - 100) : before.pixel(x, y);
            ASSERT_EQ(display.pixel(x, y), expected) << x << ", " << y;
        }
    }
}

// Rows of every length are copied in pieces of their own sizes (single pixels,
// words, sixteen-pixel vectors, the library beyond 64), overlapping where the
// length asks: each width must still move exactly its pixels, even with a
// pattern that never repeats along a row.
TEST(Blocks, BlocksOfEveryWidthMoveExactly) {
    Display noise;
    std::uint32_t state = 12345;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The unsigned product wraps modulo 2 to the 32nd, as the generator needs. Its low
            // bits repeat after short cycles, so the colour, 0 to 15, is taken from the top four.
            state = state * 1664525U + 1013904223U;
            noise.plotPoint(static_cast<float>(x), static_cast<float>(y), static_cast<float>(state >> 28));
        }
    }
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w) widths.push_back(w);
    widths.insert(widths.end(), {129, 640});
    for (const int w : widths) {
        constexpr int h = 3;
        Display display = noise;
        // The store has exactly the bytes the block needs, so a capture that asked for more would
        // fault. A width of 9 takes 4 + 4 * 3 * 2 = 28 bytes.
        BlockStore store("sprite", static_cast<std::int32_t>(BlockStore::bytesNeeded(w, h)));
        // The full-width block has to start at column 0; the others start at 5, so their source is
        // not at the beginning of a row.
        const int from_x = w == 640 ? 0 : 5;
        display.captureBlock(static_cast<float>(from_x), 10, static_cast<float>(from_x + w - 1), 10 + h - 1, store);
        const int to_x = w == 640 ? 0 : 640 - w;  // flush with the right edge
        display.pasteBlock(static_cast<float>(to_x), 300, store, PasteMode::Copy);
        // Covers one row above the block and one below it. With the block flush to the right edge,
        // a row copied too long would spill into the first columns of the next row, which are
        // checked here too.
        for (int y = 299; y <= 300 + h; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= to_x && x < to_x + w && y >= 300 && y < 300 + h;
                const int expected = inside ? noise.pixel(x - to_x + from_x, y - 290) : noise.pixel(x, y);
                ASSERT_EQ(display.pixel(x, y), expected) << "width " << w << " at " << x << ", " << y;
            }
        }
    }
}

TEST(Blocks, AndPasteKeepsTheBitsSetInBothScreenAndBlock) {
    Display display;
    paintPattern(display);
    BlockStore store("mask", 100);
    display.captureBlock(0, 0, 9, 9, store);
    const Display before = display;
    // The target overlaps the captured corner, so both operands are read from the earlier screen.
    // At 8, 2 the screen holds 2 and the block holds 3, and 2 & 3 = 2.
    display.pasteBlock(7, 2, store, PasteMode::And);
    for (int y = 2; y < 12; ++y) {
        for (int x = 7; x < 17; ++x) {
            ASSERT_EQ(display.pixel(x, y), before.pixel(x, y) & before.pixel(x - 7, y - 2))
                << x << ", " << y;
        }
    }
    // These two pixels lie just past the right and the bottom edge of the 10 by 10 block.
    EXPECT_EQ(display.pixel(17, 2), before.pixel(17, 2));
    EXPECT_EQ(display.pixel(7, 12), before.pixel(7, 12));
}

// A w x h block needs 4 + 4 * h * ceil(w / 8) bytes.
TEST(Blocks, TheStoreMustHoldTheBlockToTheByte) {
    struct Case {
        int width, height;
        std::int32_t capacity_bytes;
        bool fits;
    };
    // A width of 25 needs 4 groups of 4 bytes per row: 4 + 4 * 17 * 4 = 276. Eight pixels fit in
    // one group and nine need a second, which is why 8 bytes hold 8 by 1 but 9 by 1 takes 12.
    const Case cases[] = {
        {25, 17, 276, true}, {25, 17, 275, false}, {7, 121, 488, true}, {7, 121, 487, false},
        {8, 1, 8, true},     {9, 1, 8, false},     {9, 1, 12, true},    {1, 1, 0, false},
    };
    for (const Case& c : cases) {
        Display display;
        BlockStore store("store", c.capacity_bytes);
        const auto capture = [&] {
            display.captureBlock(10, 10, static_cast<float>(10 + c.width - 1),
                                 static_cast<float>(10 + c.height - 1), store);
        };
        if (c.fits) {
            EXPECT_NO_THROW(capture()) << c.width << "x" << c.height << " in " << c.capacity_bytes;
        } else {
            EXPECT_THROW(capture(), PlatformFault) << c.width << "x" << c.height << " in " << c.capacity_bytes;
        }
    }
}

TEST(Blocks, APasteFlushWithTheEdgesFitsAndOnePixelMoreDoesNot) {
    Display display;
    BlockStore store("block", 4004);
    display.captureBlock(0, 0, 24, 16, store);
    // The block is 25 by 17, and 615 + 25 = 640 and 463 + 17 = 480, so it just fits. Unlike lines
    // and ellipses, a block is not clipped: one pixel over an edge faults.
    EXPECT_NO_THROW(display.pasteBlock(615, 463, store, PasteMode::Copy));
    EXPECT_NO_THROW(display.pasteBlock(0, 0, store, PasteMode::And));
    EXPECT_THROW(display.pasteBlock(616, 0, store, PasteMode::Copy), PlatformFault);
    EXPECT_THROW(display.pasteBlock(0, 464, store, PasteMode::Copy), PlatformFault);
    EXPECT_THROW(display.pasteBlock(-1, 0, store, PasteMode::Copy), PlatformFault);
    EXPECT_THROW(display.pasteBlock(0, -1, store, PasteMode::And), PlatformFault);
}

// --- Faults -----------------------------------------------------------------

TEST(Faults, EachBadArgumentStopsWithItsMessageAndDrawsNothing) {
    const std::string_view illegal = fault::illegal_function_call;
    const std::string_view overflow = fault::overflow;
    struct Case {
        const char* name;
        std::function<void(Display&)> call;
        std::string_view message;
    };
    // Nothing is ever captured into this store. Its capacity is ample, so the paste fails because
    // there is no block and not for lack of room.
    BlockStore empty_store("empty", 4004);
    // Eight bytes hold one row of up to 8 pixels; the case below captures columns 0 to 8, nine
    // pixels, which need 12.
    BlockStore small_store("small", 8);
    // Arguments are checked even when nothing would be visible, as with the box wholly off the
    // screen. A NaN coordinate is an overflow, but a NaN aspect or angle is an illegal call.
    // 6.2831860 is the next float above 6.2831855, the largest angle accepted.
    const Case cases[] = {
        {"colour 16", [](Display& d) { d.plotPoint(5, 5, 16); }, illegal},
        {"colour 15.5 rounds to 16", [](Display& d) { d.plotPoint(5, 5, 15.5f); }, illegal},
        {"colour -1", [](Display& d) { d.drawLine(5, 5, 9, 9, -1); }, illegal},
        {"colour off screen", [](Display& d) { d.fillBox(-9, -9, -5, -5, 16); }, illegal},
        {"ellipse colour", [](Display& d) { d.drawEllipse(9, 9, 3, 99, 1); }, illegal},
        {"fill colour", [](Display& d) { d.floodFill(9, 9, 16); }, illegal},
        {"x 32767.5", [](Display& d) { d.plotPoint(32767.5f, 5, 1); }, overflow},
        {"y -32769", [](Display& d) { d.fillBox(0, -32769, 5, 5, 1); }, overflow},
        {"x NaN", [](Display& d) { d.drawLine(nan_value, 0, 5, 5, 1); }, overflow},
        {"palette attribute 16", [](Display& d) { d.setPaletteEntry(16, 0); }, illegal},
        {"red 64", [](Display& d) { d.setPaletteEntry(1, 64); }, illegal},
        {"green 64", [](Display& d) { d.setPaletteEntry(1, 64 * 256); }, illegal},
        {"blue 64", [](Display& d) { d.setPaletteEntry(1, 64 * 65536); }, illegal},
        {"negative value", [](Display& d) { d.setPaletteEntry(1, -1); }, illegal},
        {"radius -1", [](Display& d) { d.drawEllipse(9, 9, -1, 1, 1); }, illegal},
        {"radius 32768", [](Display& d) { d.drawEllipse(9, 9, 32768, 1, 1); }, overflow},
        {"arc radius -1", [](Display& d) { d.drawArc(9, 9, -1, 1, 0, 1, 1); }, illegal},
        {"aspect NaN", [](Display& d) { d.drawEllipse(9, 9, 5, 1, nan_value); }, illegal},
        {"start above 2 pi", [](Display& d) { d.drawArc(9, 9, 5, 1, 6.2831860f, 1, 1); }, illegal},
        {"end below -2 pi", [](Display& d) { d.drawArc(9, 9, 5, 1, 0, -6.2831860f, 1); }, illegal},
        {"angle NaN", [](Display& d) { d.drawArc(9, 9, 5, 1, 0, nan_value, 1); }, illegal},
        {"capture off screen", [](Display& d) {
             // The rectangle needs only 4 + 4 * 6 * 2 = 52 bytes, so the fault comes from column
             // 640, one past the last, and not from the store.
             BlockStore store("s", 4004);
             d.captureBlock(630, 0, 640, 5, store);
         }, illegal},
        {"capture above the screen", [](Display& d) {
             BlockStore store("s", 4004);
             d.captureBlock(0, -1, 5, 5, store);
         }, illegal},
        {"store too small", [&](Display& d) { d.captureBlock(0, 0, 8, 0, small_store); }, illegal},
        {"paste empty store", [&](Display& d) { d.pasteBlock(0, 0, empty_store, PasteMode::Copy); }, illegal},
        {"text row 0", [](Display& d) { d.setTextPosition(0, 1); }, illegal},
        {"text row 31", [](Display& d) { d.setTextPosition(31, 1); }, illegal},
        {"text column 0", [](Display& d) { d.setTextPosition(1, 0); }, illegal},
        {"text column 81", [](Display& d) { d.setTextPosition(1, 81); }, illegal},
        {"text colour 16", [](Display& d) { d.setTextColour(16); }, illegal},
    };
    for (const Case& c : cases) {
        Display display;
        try {
            c.call(display);
            // Reached only if the call returned without a fault.
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const PlatformFault& stop) {
            EXPECT_EQ(stop.message(), c.message) << c.name;
            EXPECT_EQ(stop.kind(), PlatformFault::Kind::Fault) << c.name;
        }
        // Arguments have to be checked before anything is changed: a call that drew or stored
        // first and faulted afterwards would be caught by these three checks.
        EXPECT_EQ(litPixels(display), 0) << c.name;
        EXPECT_EQ(display.palette(), Display::defaultPalette()) << c.name;
        EXPECT_EQ(display.foreground(), 15) << c.name;
    }
}

TEST(Faults, LimitsThemselvesAreAccepted) {
    Display display;
    EXPECT_NO_THROW(display.setPaletteEntry(15, 63 + 63 * 256 + 63 * 65536));
    EXPECT_NO_THROW(display.plotPoint(-0.5f, 0, 0));
    EXPECT_NO_THROW(display.drawEllipse(9, 9, -0.5f, 1, 1));  // rounds to radius 0
    // Both angles have the largest magnitude accepted, a full turn in single precision, one with
    // each sign.
    EXPECT_NO_THROW(display.drawArc(9, 9, 5, 1, 6.2831855f, -6.2831855f, 1));
    EXPECT_NO_THROW(display.drawEllipse(9, 9, 32767, 1, 1));
    // -32768.5 ties to the even -32768 and 32767.4 rounds to 32767, the two ends of the 16-bit
    // range; the point is off the screen, which is not a fault.
    EXPECT_NO_THROW(display.plotPoint(-32768.5f, 32767.4f, 1));
}

}  // namespace
}  // namespace dv
