// Text on the graphics screen: cells, glyphs, the cursor, wrapping and scrolling.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/display.h"
#include "platform/glyphs.h"
#include "support/pictures.h"

namespace dv {
namespace {

using test::litPixels;

// The cell in row r, column k covers x 8(k-1) to 8k-1 and y 16(r-1) to 16r-1.
bool cellShowsGlyph(const Display& display, int row, int column, char character,
                    int foreground) {
    // The cast to unsigned char keeps a character code above 0x7F from becoming a negative index
    // where char is signed.
    const Glyph& glyph = glyphs_spleen_8x16[static_cast<unsigned char>(character)];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Bit 7 of a glyph row is the leftmost pixel, so x = 0 shifts by 7 and x = 7 by 0.
            const bool ink = (glyph[y] >> (7 - x)) & 1;
            // Pixels without ink must be 0, not merely differ from the foreground; this is how a
            // cell that lets an older picture show through fails.
            const int expected = ink ? foreground : 0;
            // Rows and columns count from 1 while pixels count from 0: row 3, column 5 starts at x
            // 32, y 32.
            if (display.pixel(8 * (column - 1) + x, 16 * (row - 1) + y) != expected) return false;
        }
    }
    return true;
}

TEST(Glyphs, PrintableAsciiHasDistinctGlyphsAndControlsAreBlank) {
    const Glyph blank{};
    std::set<Glyph> seen;
    // The space, 0x20, stays out of this range because its glyph is blank and is checked on its
    // own below.
    for (int code = 0x21; code <= 0x7E; ++code) {
        const Glyph& glyph = glyphs_spleen_8x16[code];
        EXPECT_NE(glyph, blank) << static_cast<char>(code);
        // insert() reports false in second when an equal glyph is already in the set, so a copied
        // glyph fails at the later of its two codes.
        EXPECT_TRUE(seen.insert(glyph).second) << static_cast<char>(code) << " repeats a glyph";
    }
    EXPECT_EQ(glyphs_spleen_8x16[' '], blank);
    for (int code = 0; code < 0x20; ++code) EXPECT_EQ(glyphs_spleen_8x16[code], blank) << code;
    EXPECT_EQ(glyphs_spleen_8x16[0x7F], blank);
}

// Cells are written in pairs from an even column offset, so a text starting on
// either kind of column, of odd or even length, must land cell by cell.
TEST(PrintText, EachCharacterReplacesItsWholeCell) {
    struct Case {
        int column;
        std::string text;
    };
    // Columns 5 and 6 give the offsets 4 and 5, one even and one odd; lengths 3 and 4 then make
    // the text begin and end on either half of a pair.
    const Case cases[] = {{5, "Hi!"}, {5, "Hi!?"}, {6, "Hi!"}, {6, "Hi!?"}};
    for (const Case& c : cases) {
        Display display;
        // Colour 9 is neither the text's 12 nor the background 0, so a pixel the text left alone
        // can be told from one it wrote.
        display.fillBox(0, 0, 639, 479, 9);
        display.setTextColour(12);
        display.setTextPosition(3, static_cast<float>(c.column));
        const DrawWork work = display.printText(c.text, false);
        const int left = 8 * (c.column - 1);
        const int right = left + 8 * static_cast<int>(c.text.size());
        for (std::size_t k = 0; k < c.text.size(); ++k) {
            EXPECT_TRUE(cellShowsGlyph(display, 3, c.column + static_cast<int>(k), c.text[k], 12))
                << c.text << " from column " << c.column << ", cell " << k;
        }
        // The four probes lie just outside the text. Row 3 covers y 32 to 47, so 31 and 48 are its
        // neighbours above and below; for "Hi!" from column 5 the text covers x 32 to 55, so 31
        // and 56 are those at its sides.
        EXPECT_EQ(display.pixel(left - 1, 40), 9) << c.text << " from column " << c.column;
        EXPECT_EQ(display.pixel(right, 40), 9) << c.text << " from column " << c.column;
        EXPECT_EQ(display.pixel(left, 31), 9) << c.text << " from column " << c.column;
        EXPECT_EQ(display.pixel(left, 48), 9) << c.text << " from column " << c.column;
        // Whole cells count as run pixels, ink or not: "Hi!" makes 3 * 8 * 16 = 384.
        EXPECT_EQ(work.run_pixels, static_cast<std::int64_t>(c.text.size()) * 8 * 16);
        EXPECT_EQ(work.scattered_pixels, 0);
    }
}

TEST(PrintText, TheCursorStandsAfterTheTextOrAtTheNextRow) {
    struct Case {
        int row, column;
        std::string text;
        bool newline;
        int end_row, end_column;
    };
    // The cursor leaves a full row at once: ten characters from column 71 fill column 80 and leave
    // it at row 8, column 1. A newline after that goes down one more row, to 9, and does not merge
    // with the wrap.
    const Case cases[] = {
        {5, 10, "abc", false, 5, 13},
        {5, 10, "abc", true, 6, 1},
        {5, 10, "", true, 6, 1},
        {5, 10, "", false, 5, 10},
        {28, 8, std::string(69, 'x'), true, 29, 1},  // the night scene's scroller
        {7, 79, "xyz", false, 8, 2},                  // wraps after column 80
        {7, 70, "0123456789", false, 7, 80},          // ends at column 79
        {7, 71, "0123456789", false, 8, 1},           // ends exactly at column 80
        {7, 71, "0123456789", true, 9, 1},
    };
    for (const Case& c : cases) {
        Display display;
        display.setTextPosition(static_cast<float>(c.row), static_cast<float>(c.column));
        display.printText(c.text, c.newline);
        EXPECT_EQ(display.textRow(), c.end_row) << c.text << " from " << c.row << ", " << c.column;
        EXPECT_EQ(display.textColumn(), c.end_column) << c.text << " from " << c.row << ", " << c.column;
    }
}

TEST(PrintText, TextPastColumnEightyGoesOnAtTheStartOfTheNextRow) {
    Display display;
    display.setTextPosition(7, 79);
    display.printText("xyz", false);
    // No colour was set, so the text has the foreground a new Display starts with, 15.
    EXPECT_TRUE(cellShowsGlyph(display, 7, 79, 'x', 15));
    EXPECT_TRUE(cellShowsGlyph(display, 7, 80, 'y', 15));
    EXPECT_TRUE(cellShowsGlyph(display, 8, 1, 'z', 15));
}

// The points sit at the edges of text rows, so a scroll by one pixel row too many or too few moves
// them off the places checked.
TEST(PrintText, ALineBreakOnTheLastRowScrollsTheScreenUpOneTextRow) {
    Display display;
    display.plotPoint(100, 16, 4);   // top pixel row of text row 2
    display.plotPoint(200, 15, 5);   // bottom pixel row of text row 1: scrolls away
    display.plotPoint(300, 479, 6);  // bottom pixel row of text row 30
    display.setTextPosition(30, 1);
    const DrawWork work = display.printText("end", true);
    // Everything moves up 16 pixel rows: y 16 goes to 0 and y 479 to 463.
    EXPECT_EQ(display.pixel(100, 0), 4);
    EXPECT_EQ(display.pixel(300, 463), 6);
    EXPECT_TRUE(cellShowsGlyph(display, 29, 1, 'e', 15));
    for (int y = 464; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) ASSERT_EQ(display.pixel(x, y), 0) << x << ", " << y;
    }
    // Taking off the two points that stay leaves the pixels of "end" alone, the same number as
    // when it is printed straight onto row 29. The point from y 15 would show here as one too many
    // if it turned up elsewhere.
    EXPECT_EQ(litPixels(display) - 2, [] {
        Display reference;
        reference.setTextPosition(29, 1);
        reference.printText("end", false);
        return litPixels(reference);
    }());
    EXPECT_EQ(display.textRow(), 30);
    EXPECT_EQ(display.textColumn(), 1);
    // Three cells of 128 pixels for the text, plus the whole screen of 640 * 480 for the scroll.
    EXPECT_EQ(work.run_pixels, 3 * 128 + 640 * 480);
}

// The 'a' fills column 80 of row 30, so the wrap has no row to go to and scrolls: 'a' ends on row
// 29, and 'b' opens the emptied row 30.
TEST(PrintText, WrappingFromTheLastCellScrollsToo) {
    Display display;
    display.setTextPosition(30, 80);
    display.printText("ab", false);
    EXPECT_TRUE(cellShowsGlyph(display, 29, 80, 'a', 15));
    EXPECT_TRUE(cellShowsGlyph(display, 30, 1, 'b', 15));
    EXPECT_EQ(display.textRow(), 30);
    EXPECT_EQ(display.textColumn(), 2);
}

TEST(TextState, ColourSetsTheForegroundAndClearScreenHomesTheCursor) {
    Display display;
    // Fractions that are exact halves go to the even neighbour here: colour 3.5 becomes 4, while
    // row 12.5 below becomes 12.
    display.setTextColour(3.5f);
    EXPECT_EQ(display.foreground(), 4);
    display.setTextPosition(12.5f, 40);
    EXPECT_EQ(display.textRow(), 12);
    display.printText("A", false);
    EXPECT_TRUE(cellShowsGlyph(display, 12, 40, 'A', 4));
    display.clearScreen();
    EXPECT_EQ(litPixels(display), 0);
    EXPECT_EQ(display.textRow(), 1);
    EXPECT_EQ(display.textColumn(), 1);
    // Clearing moves the cursor but leaves the text colour as it was set.
    EXPECT_EQ(display.foreground(), 4);
}

}  // namespace
}  // namespace dv
