// Text output on the mode 12 page: glyph cells, wrapping and the held cursor, scrolling, control
// bytes, fit_text, tab_to, locate and the print-statement helpers.
//
// Pages are checked on their pixels: expected rows are rendered straight from the font table
// into a reference buffer, and cells are read back by matching them against the 256 glyphs.
#include <algorithm>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::RuntimeTest;

// With 8 x 16 pixel cells, 640 x 480 one-byte pixels make a grid of 80 columns by 30 rows.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Draws `text` from (col, row) into a reference page, cell by cell, as print mode 3 would.
void render(std::vector<std::uint8_t>& ref, int row, int col, const std::string& text,
            std::uint8_t fg = 15, std::uint8_t bg = 0) {
    // Columns and rows are 1-based, so cell (col, row) starts at pixel ((col - 1) * 8, (row - 1) *
    // 16); column 5, row 3 starts at (32, 32). There is no wrapping here, so the text must fit in
    // its row.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* glyph = glyph_pixels(16, static_cast<std::uint8_t>(text[i]));
        const int x0 = (col - 1 + static_cast<int>(i)) * 8;
        const int y0 = (row - 1) * 16;
        for (int r = 0; r < 16; ++r) {
            for (int k = 0; k < 8; ++k)
                ref[(y0 + r) * kWidth + x0 + k] = glyph[r * 8 + k] ? fg : bg;
        }
    }
}

// The fixture adds cursor helpers and pixel-level read-back of cells on top of the mode 12 page.
class TextTest : public testing::Mode12Test {
  protected:
    std::int32_t pending() { return rt.errors.pending_error.load(); }
    void clear_error() { rt.errors.pending_error = 0; }

    // at() also clears pending_wrap, so a test starts from a cursor that is not held.
    void at(int col, int row) {
        page().cursor_col = static_cast<std::int16_t>(col);
        page().cursor_row = static_cast<std::int16_t>(row);
        page().pending_wrap = 0;
    }
    int col() { return page().cursor_col; }
    int row() { return page().cursor_row; }

    // All 128 pixels of the cell must match the glyph drawn in fg on bg; one difference fails the
    // check.
    bool cell_is(int c, int r, std::uint8_t code, std::uint8_t fg = 15, std::uint8_t bg = 0) {
        const std::uint8_t* glyph = glyph_pixels(16, code);
        for (int y = 0; y < 16; ++y) {
            for (int k = 0; k < 8; ++k) {
                if (pixel((c - 1) * 8 + k, (r - 1) * 16 + y) != (glyph[y * 8 + k] ? fg : bg)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The text of a row as printed in colour 15 on 0; blank cells read as ' ', cells that are no
    // glyph at all as '?'.
    std::string row_text(int r) {
        std::string text;
        for (int c = 1; c <= 80; ++c) {
            char found = '?';
            // The blank is tried first so that an empty cell reads as ' ' even if another code
            // draws the same pixels. Code 0 is never reported.
            if (cell_is(c, r, ' ')) {
                found = ' ';
            } else {
                for (int code = 1; code < 256; ++code) {
                    if (cell_is(c, r, static_cast<std::uint8_t>(code))) {
                        found = static_cast<char>(code);
                        break;
                    }
                }
            }
            text.push_back(found);
        }
        return text;
    }

    // Builds the expected 80-byte row, with text starting at the 1-based column col.
    static std::string padded(int col, const std::string& text) {
        std::string line(static_cast<std::size_t>(col - 1), ' ');
        line += text;
        line.resize(80, ' ');
        return line;
    }

    // Every pixel gets a colour from (x + 3y) mod 16, so untouched pixels can be checked against
    // the formula.
    void fill_pattern() {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) page().pixels[y * kWidth + x] = (x + 3 * y) % 16;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// The introduction page of the clock
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, IntroductionPageEndsScrolledByOneRow) {
    // There are 29 lines, each ending with a line break, so the 29-row print window scrolls once
    // at the end.
    const std::span<const RtString> lines = introduction_lines();
    ASSERT_EQ(lines.size(), 29u);
    ASSERT_EQ(lines[4].size(), 51u);
    // White on black matches render's default colours, so the reference page is comparable pixel
    // for pixel.
    clear_screen(rt, 0, 0, 0);
    set_color(rt, 15, 0, 0, kColorForeground);
    for (const RtString& line : lines) {
        if (line.empty()) {
            print_line(rt);
        } else {
            print_line(rt, Tab{kDialogTextColumn}, line);
        }
    }
    EXPECT_EQ(pending(), 0);

    // The leading empty line has scrolled away: line k stands on row k - 1.
    std::vector<std::uint8_t> expected(kWidth * kHeight, 0);
    // Entry 0 is skipped, and each later line is drawn on the row whose number equals its index.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        render(expected, static_cast<int>(k), kDialogTextColumn, lines[k]);
    }
    EXPECT_TRUE(testing::pages_equal(expected, page(), "introduction_page"));
    for (int r = 1; r <= 27; ++r)
        EXPECT_EQ(row_text(r), padded(kDialogTextColumn, lines[r])) << "row " << r;
    EXPECT_EQ(row_text(28), std::string(80, ' '));
    // The final line break leaves the cursor at column 1 of row 29, the last row of the print
    // window.
    EXPECT_EQ(row(), 29);
    EXPECT_EQ(col(), 1);
    EXPECT_EQ(page().pending_wrap, 0);
}

// ---------------------------------------------------------------------------------------------
// Glyph cells
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, PrintModesPaintForegroundBackgroundOrBoth) {
    struct Case {
        std::uint8_t mode;
        bool fg_pixels, bg_pixels;
    };
    // Mode 3 paints both set and unset glyph pixels. Mode 1 paints only set pixels in fg, and mode
    // 2 only unset pixels in bg. Pixels that are not painted keep the fill colour 9.
    for (Case c : {Case{3, true, true}, Case{1, true, false}, Case{2, false, true}}) {
        std::fill(page().pixels, page().pixels + kWidth * kHeight, 9);
        page().print_mode = c.mode;
        page().fg_color = 14;
        page().bg_color = 4;
        at(5, 3);
        draw_glyph(rt, 'A');
        EXPECT_EQ(col(), 5);  // draw_glyph never moves the cursor
        const std::uint8_t* glyph = glyph_pixels(16, 'A');
        int mismatches = 0;
        for (int y = 0; y < 16; ++y) {
            for (int k = 0; k < 8; ++k) {
                const bool set = glyph[y * 8 + k] != 0;
                const std::uint8_t want = set ? (c.fg_pixels ? 14 : 9) : (c.bg_pixels ? 4 : 9);
                if (pixel(32 + k, 32 + y) != want) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "print mode " << int(c.mode);
        // Nothing outside the cell.
        EXPECT_EQ(pixel(31, 32), 9);
        EXPECT_EQ(pixel(40, 47), 9);
        EXPECT_EQ(pixel(32, 48), 9);
    }
}

TEST_F(TextTest, GlyphColoursAreMaskedAndIgnoreTheViewport) {
    // Colours keep only their low four bits: 0x1E & 0x0F = 14.
    page().fg_color = 0x1E;  // stored as 14
    page().coord_mode = CoordMode::Viewport;
    page().view_x1 = 100;
    page().view_y1 = 100;
    page().view_x2 = 200;
    page().view_y2 = 200;
    // Text ignores viewport coordinates: the glyph lands at pixel (0, 0), outside the 100..200
    // viewport.
    print_text(rt, "M", false);
    EXPECT_TRUE(cell_is(1, 1, 'M', 14, 0));
}

TEST_F(TextTest, EveryByteIsAControlOrAGlyph) {
    // These ten bytes act as controls. Every other byte, NUL included, draws its glyph and
    // advances the cursor one column.
    const std::string controls = std::string("\x07\x09\x0A\x0B\x0C\x0D\x1C\x1D\x1E\x1F", 10);
    for (int code = 0; code < 256; ++code) {
        if (controls.find(static_cast<char>(code)) != std::string::npos) continue;
        at(40, 10);
        print_text(rt, std::string(1, static_cast<char>(code)), false);
        EXPECT_TRUE(cell_is(40, 10, static_cast<std::uint8_t>(code))) << code;
        EXPECT_EQ(col(), 41) << code;
    }
    // All 256 values in one text (the bell once), from several places: the cursor stays on the
    // grid and nothing is written outside the page (the sanitizers watch the writes).
    std::string all(256, '\0');
    std::iota(all.begin(), all.end(), '\0');
    // The passes start at the top left, on the last column of rows 29 and 30, and mid-row with a
    // line break, to cover wraps and scrolls from each of these places.
    for (auto [c, r] : {std::pair{1, 1}, std::pair{80, 29}, std::pair{80, 30}, std::pair{40, 1}}) {
        at(c, r);
        print_text(rt, all, c == 40);
        if (all.size() == 256) all.erase(7, 1);  // one bell is enough
        EXPECT_GE(col(), 1);
        EXPECT_LE(col(), 80);
        EXPECT_GE(row(), 1);
        EXPECT_LE(row(), 30);
    }
    EXPECT_EQ(pending(), 0);
}

// ---------------------------------------------------------------------------------------------
// Wrapping and the held cursor
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, EightyBytesWithLineBreakAdvanceOneLine) {
    // The 80 bytes leave the cursor held on column 80. The line break then uses up the hold, so
    // the cursor moves down only once, to row 2, not row 3.
    print_text(rt, std::string(80, 'x'), true);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(col(), 1);
    EXPECT_EQ(page().pending_wrap, 0);
    EXPECT_EQ(row_text(1), std::string(80, 'x'));
}

TEST_F(TextTest, EightyBytesWithoutLineBreakHoldTheCursor) {
    // Writing column 80 holds the cursor there with pending_wrap set, instead of moving it to the
    // next row.
    print_text(rt, std::string(80, 'x'), false);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(col(), 80);
    EXPECT_EQ(page().pending_wrap, 1);

    print_text(rt, "", false);  // an empty print without a line break keeps the hold
    EXPECT_EQ(page().pending_wrap, 1);
    EXPECT_EQ(row(), 1);

    // The held wrap happens before the first byte is drawn, so 'y' lands at column 1 of row 2.
    print_text(rt, "y", false);  // the next non-empty print starts on the next line
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(col(), 2);
    EXPECT_TRUE(cell_is(1, 2, 'y'));
    EXPECT_TRUE(cell_is(80, 1, 'x'));
    EXPECT_EQ(page().pending_wrap, 0);
}

TEST_F(TextTest, EmptyLineBreakAfterHeldCursorAdvancesOnlyOneLine) {
    // The held wrap and the line break together advance only one row.
    print_text(rt, std::string(80, 'x'), false);
    print_text(rt, "", true);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(col(), 1);
    EXPECT_EQ(page().pending_wrap, 0);
}

TEST_F(TextTest, LongTextWrapsByteByByte) {
    // The 81st byte is the first one on row 2, which shows that wrapping happens byte by byte.
    std::string text(85, 'a');
    text[80] = 'b';
    print_text(rt, text, false);
    EXPECT_EQ(row_text(1), std::string(80, 'a'));
    EXPECT_EQ(row_text(2), padded(1, "baaaa"));
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(col(), 6);

    // Ending exactly on column 80 with a line break on row 29 scrolls once, not twice.
    at(41, 29);
    print_text(rt, std::string(40, 'z'), true);
    EXPECT_EQ(row(), 29);
    EXPECT_EQ(row_text(28), padded(41, std::string(40, 'z')));
    EXPECT_EQ(row_text(29), std::string(80, ' '));
}

TEST_F(TextTest, ClearScreenKeepsTheHeldCursor) {
    print_text(rt, std::string(80, 'x'), false);
    // clear_screen leaves pending_wrap set, so the next print still starts on row 2.
    clear_screen(rt, 0, 0, 0);
    print_text(rt, "q", false);
    EXPECT_EQ(row(), 2);
    EXPECT_TRUE(cell_is(1, 2, 'q'));
}

// fit_text only moves the cursor: to column 1 of the next row when col + length - 1 would exceed
// 80. For example 75 + 6 - 1 = 80 fits, 75 + 7 - 1 = 81 breaks, and 2 + 80 - 1 = 81 breaks. A
// 200-byte text from column 1 fits no row, so nothing moves. A held cursor on column 80 with 10
// bytes does not break either.
TEST_F(TextTest, FitTextBreaksOnlyWhenTheTextWouldPassColumn80) {
    struct Case {
        int col;
        bool held;
        std::size_t length;
        int row_after;
    };
    for (Case c : {Case{75, false, 6, 5}, Case{75, false, 7, 6}, Case{1, false, 200, 5},
                   Case{80, true, 10, 5}, Case{2, false, 79, 5}, Case{2, false, 80, 6}}) {
        at(c.col, 5);
        page().pending_wrap = c.held ? 1 : 0;
        fit_text(rt, std::string(c.length, 'w'));
        EXPECT_EQ(row(), c.row_after) << c.col << " " << c.length;
        // Without a break the column is unchanged, which shows that fit_text prints nothing
        // itself.
        EXPECT_EQ(col(), c.row_after == 5 ? c.col : 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, LineBreakOnRow29ScrollsThePrintWindowOnly) {
    fill_pattern();
    const std::vector<std::uint8_t> before = testing::page_bytes(page());
    // The background is set to 4 so that the row scrolled in at the bottom can be told apart from
    // black.
    set_color(rt, 15, 4, 0, kColorForeground | kColorBackground);
    at(10, 29);
    print_text(rt, "", true);
    EXPECT_EQ(row(), 29);
    EXPECT_EQ(col(), 1);
    std::vector<std::uint8_t> expected = before;
    // Pixel rows 16..463 (text rows 2..29) move up to rows 0..447, pixel rows 448..463 become
    // colour 4, and pixel rows 464..479 (text row 30) keep the pattern.
    std::copy(before.begin() + 16 * kWidth, before.begin() + 464 * kWidth, expected.begin());
    std::fill(expected.begin() + 448 * kWidth, expected.begin() + 464 * kWidth, 4);
    EXPECT_TRUE(testing::pages_equal(expected, page(), "scroll_row29"));
}

TEST_F(TextTest, LineBreakOnRow30ScrollsRows1To29AndLandsOn29) {
    // The pattern is filled after locate, so the page holds nothing but the pattern when the print
    // runs.
    locate(rt, 30, 1, 0, 0, 0, kLocateRow | kLocateColumn);
    fill_pattern();
    print_text(rt, "", true);
    EXPECT_EQ(row(), 29);
    EXPECT_EQ(col(), 1);
    // Row 30 is not touched by the scroll.
    for (int y = 464; y < 480; ++y) {
        for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(pixel(x, y), (x + 3 * y) % 16);
    }
    // The top pixel row now holds what was text row 2. Since 3 * 16 is 0 mod 16, the value equals
    // the formula, which shows the row was copied rather than cleared.
    EXPECT_EQ(pixel(5, 0), (5 + 3 * 16) % 16);
}

TEST_F(TextTest, TextOnRow30WrapsIntoTheWindowAndScrolls) {
    // 'a' and 'b' fill columns 79 and 80 of row 30. Wrapping from row 30 scrolls the window and
    // puts 'c' at column 1 of row 29.
    locate(rt, 30, 79, 0, 0, 0, kLocateRow | kLocateColumn);
    print_text(rt, "abc", false);
    EXPECT_TRUE(cell_is(79, 30, 'a'));
    EXPECT_TRUE(cell_is(80, 30, 'b'));
    EXPECT_TRUE(cell_is(1, 29, 'c'));
    EXPECT_EQ(row(), 29);
    EXPECT_EQ(col(), 2);
}

// ---------------------------------------------------------------------------------------------
// Control bytes
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, CursorControlBytes) {
    struct Case {
        char byte;
        int col, row;
        int want_col, want_row;
    };
    // 28, 29, 30 and 31 move right, left, up and down without drawing. 11 moves home to (1, 1),
    // and 10 and 13 move to column 1 of the next row. Right from column 80 goes to the next row
    // except on rows 29 and 30, where the cursor stays. Left from column 1 goes to column 80 of
    // the row above except on rows 1 and 30. Up is blocked on rows 1 and 30, and down on rows 29
    // and 30.
    const Case cases[] = {
        {28, 5, 3, 6, 3},   {28, 80, 3, 1, 4},    {28, 80, 28, 1, 29}, {28, 80, 29, 80, 29},
        {28, 5, 30, 6, 30}, {28, 80, 30, 80, 30}, {29, 5, 3, 4, 3},    {29, 1, 3, 80, 2},
        {29, 1, 1, 1, 1},   {29, 1, 30, 1, 30},   {29, 5, 30, 4, 30},  {30, 5, 3, 5, 2},
        {30, 5, 1, 5, 1},   {30, 5, 30, 5, 30},   {31, 5, 3, 5, 4},    {31, 5, 29, 5, 29},
        {31, 5, 30, 5, 30}, {11, 5, 3, 1, 1},     {10, 5, 3, 1, 4},    {13, 5, 3, 1, 4},
    };
    fill_pattern();
    const std::vector<std::uint8_t> before = testing::page_bytes(page());
    for (const Case& c : cases) {
        at(c.col, c.row);
        print_text(rt, std::string(1, c.byte), false);
        EXPECT_EQ(col(), c.want_col) << int(c.byte) << " at " << c.col << "," << c.row;
        EXPECT_EQ(row(), c.want_row) << int(c.byte) << " at " << c.col << "," << c.row;
        EXPECT_EQ(page().pending_wrap, 0);
    }
    // None of the control bytes draws anything, so the page must still equal the snapshot.
    EXPECT_TRUE(testing::pages_equal(before, page(), "cursor_controls"));  // nothing drawn
}

TEST_F(TextTest, LineFeedAndCarriageReturnEachBreakOnce) {
    // Each CR and each LF starts a new row, so a, b and c land on rows 1, 2 and 3, and the final
    // line break moves to row 4.
    print_text(rt, "a\rb\nc", true);
    EXPECT_TRUE(cell_is(1, 1, 'a'));
    EXPECT_TRUE(cell_is(1, 2, 'b'));
    EXPECT_TRUE(cell_is(1, 3, 'c'));
    EXPECT_EQ(row(), 4);
    // The CR moves to row 5 and the line break to row 6.
    print_text(rt, "\r", true);  // its own break, then the line break
    EXPECT_EQ(row(), 6);
}

TEST_F(TextTest, TabMovesToTheColumnAfterAMultipleOfEight) {
    struct Case {
        int col, want_col;
    };
    // Tab moves to the next column of the form 8k + 1 that lies after the cursor, blanking the
    // cells it skips: from 8 it goes to 9, and from 9 to 17.
    for (Case c : {Case{1, 9}, Case{7, 9}, Case{8, 9}, Case{9, 17}, Case{66, 73}, Case{72, 73}}) {
        fill_pattern();
        at(c.col, 4);
        print_text(rt, "\t", false);
        EXPECT_EQ(col(), c.want_col) << c.col;
        EXPECT_EQ(row(), 4);
        for (int k = c.col; k < c.want_col; ++k) EXPECT_TRUE(cell_is(k, 4, ' ')) << k;
    }
    // From column 73 on the tab fills to column 80: held when it ends the text, else a wrap.
    at(73, 4);
    print_text(rt, "\t", false);
    EXPECT_EQ(col(), 80);
    EXPECT_EQ(page().pending_wrap, 1);
    at(75, 4);
    print_text(rt, "\tz", false);
    EXPECT_EQ(row(), 5);
    EXPECT_TRUE(cell_is(1, 5, 'z'));
    at(80, 4);
    // The tab blanks column 80 and holds the cursor, and the line break then consumes that hold,
    // so the cursor moves down once.
    print_text(rt, "\t", true);  // the wrap is the line break
    EXPECT_EQ(row(), 5);
    EXPECT_EQ(col(), 1);
}

TEST_F(TextTest, FormFeedClearsThePage) {
    fill_pattern();
    set_color(rt, 15, 2, 0, kColorForeground | kColorBackground);
    at(30, 20);
    // Form feed clears the page in background colour 2 and moves home, so 'X' lands at (1, 1) and
    // the cursor then stands at column 2.
    print_text(rt, "\x0cX", false);
    EXPECT_TRUE(cell_is(1, 1, 'X', 15, 2));
    EXPECT_EQ(pixel(639, 479), 2);
    EXPECT_EQ(col(), 2);
    EXPECT_EQ(row(), 1);
}

TEST_F(TextTest, BellPausesAndPrintsNothing) {
    fill_pattern();
    const std::vector<std::uint8_t> before = testing::page_bytes(page());
    at(12, 7);
    print_text(rt, "\x07", false);
    // The bell pauses once for 250 ms through the test sleeper, leaving the cursor and every pixel
    // unchanged.
    EXPECT_EQ(sleeper.pauses.load(), 1);
    EXPECT_EQ(sleeper.total_ms.load(), 250);
    EXPECT_EQ(col(), 12);
    EXPECT_EQ(row(), 7);
    EXPECT_TRUE(testing::pages_equal(before, page(), "bell"));
}

// ---------------------------------------------------------------------------------------------
// tab_to and locate
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, TabToResults) {
    struct Case {
        std::int32_t n;
        int col;
        std::string result;
    };
    const std::string cr = "\r";
    // tab_to returns the text that reaches column n: spaces, preceded by "\r" when the cursor is
    // already past n. Targets above 80 are taken mod 80 (81 gives 1, 160 gives 0), and targets
    // below 1 count as column 1. For example, target 10 from column 20 gives "\r" followed by 9
    // spaces.
    const Case cases[] = {
        {10, 1, std::string(9, ' ')},
        {10, 10, ""},
        {10, 20, cr + std::string(9, ' ')},
        {0, 1, ""},
        {-5, 1, ""},
        {-5, 4, cr},
        {81, 1, ""},
        {81, 3, cr},
        {80, 1, std::string(79, ' ')},
        {160, 2, cr},
        {32767, 1, std::string(46, ' ')},  // 32767 mod 80 = 47
        {-32768, 1, ""},
    };
    for (const Case& c : cases) {
        at(c.col, 5);
        EXPECT_EQ(tab_to(rt, c.n), c.result) << c.n << " at " << c.col;
        EXPECT_EQ(pending(), 0);
    }
    // A held cursor counts as column 80.
    print_text(rt, std::string(80, 'h'), false);
    // A held cursor counts as column 80, which lies past 10, so the result starts with "\r".
    EXPECT_EQ(tab_to(rt, 10), cr + std::string(9, ' '));
}

TEST_F(TextTest, TabToOutsideSixteenBitsIsAnOverflow) {
    // n must fit in 16 bits. Otherwise the result is empty, error 6 is pending and the cursor does
    // not move.
    for (std::int32_t n : {32768, -32769, 2147483647}) {
        clear_error();
        at(5, 5);
        EXPECT_EQ(tab_to(rt, n), "");
        EXPECT_EQ(pending(), 6) << n;
        EXPECT_EQ(col(), 5);
    }
    // While an error is pending: an empty result and the first error kept.
    EXPECT_EQ(tab_to(rt, 10), "");
    EXPECT_EQ(pending(), 6);
}

TEST_F(TextTest, TabItemThatDoesNotFitGivesOneEmptyLine) {
    at(75, 5);
    // tab_to from column 75 gives "\r" plus 9 spaces, 10 bytes in all. 75 + 10 - 1 = 84 does not
    // fit, so the cursor first moves to row 6, the CR then moves it to row 7, and the spaces bring
    // it to column 10.
    print_items(rt, Tab{10});
    EXPECT_EQ(row(), 7);
    EXPECT_EQ(col(), 10);
}

TEST_F(TextTest, LocateChecksEveryArgumentBeforeChangingAnything) {
    struct Case {
        std::int32_t row, col, visible, first, last;
        std::uint32_t passed;
    };
    constexpr std::uint32_t kAt = kLocateRow | kLocateColumn;
    // For each flag passed, locate checks the row (1..30), the column (1..80), visibility (0..1)
    // and the first and last lines (0..31). Any failure leaves error 5 pending and changes neither
    // the cursor, the hold nor the visibility.
    const Case bad[] = {
        {0, 1, 0, 0, 0, kAt},
        {31, 1, 0, 0, 0, kAt},
        {5, 0, 0, 0, 0, kAt},
        {5, 81, 0, 0, 0, kAt},
        {-1, 1, 0, 0, 0, kLocateRow},
        {5, 5, 2, 0, 0, kAt | kLocateCursorVisible},
        {5, 5, 0, 32, 0, kAt | kLocateFirstLine},
        {5, 5, 0, 0, -1, kAt | kLocateLastLine},
        {5, 5, 1, 0, 99, kAt | kLocateCursorVisible | kLocateFirstLine | kLocateLastLine},
    };
    for (const Case& c : bad) {
        clear_error();
        at(7, 8);
        page().pending_wrap = 1;
        locate(rt, c.row, c.col, c.visible, c.first, c.last, c.passed);
        EXPECT_EQ(pending(), 5) << c.row << "," << c.col << " passed " << c.passed;
        EXPECT_EQ(row(), 8);
        EXPECT_EQ(col(), 7);
        EXPECT_EQ(page().pending_wrap, 1);
        EXPECT_EQ(page().cursor_visible, 0);
    }
    clear_error();
    // Every upper bound is accepted.
    locate(rt, 30, 80, 1, 4, 31, kAt | kLocateCursorVisible | kLocateFirstLine | kLocateLastLine);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(row(), 30);
    EXPECT_EQ(col(), 80);
    EXPECT_EQ(page().cursor_visible, 1);
    EXPECT_EQ(page().cursor_first_line, 4);
    EXPECT_EQ(page().cursor_last_line, 31);
    locate(rt, 12, 0, 0, 0, 0, kLocateRow);  // the row alone keeps the column
    EXPECT_EQ(row(), 12);
    EXPECT_EQ(col(), 80);
    locate(rt, 0, 3, 0, 0, 0, kLocateColumn);  // and the column alone the row
    EXPECT_EQ(row(), 12);
    EXPECT_EQ(col(), 3);

    // While an error is pending, locate changes nothing.
    raise_error(rt, 6);
    locate(rt, 2, 2, 0, 0, 0, kLocateRow | kLocateColumn);
    EXPECT_EQ(row(), 12);
    EXPECT_EQ(pending(), 6);
}

TEST_F(TextTest, LocateReleasesAHeldCursor) {
    print_text(rt, std::string(80, 'x'), false);
    // Moving the cursor with locate clears the hold, so 'k' is drawn on row 5 instead of wrapping
    // first.
    locate(rt, 5, 80, 0, 0, 0, kLocateRow | kLocateColumn);
    print_text(rt, "k", false);
    EXPECT_TRUE(cell_is(80, 5, 'k'));
    EXPECT_EQ(page().pending_wrap, 1);  // held again after writing into column 80

    // Without row and column the hold becomes 2, which still breaks before the next print.
    locate(rt, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(page().pending_wrap, 2);
    print_text(rt, "m", false);
    EXPECT_TRUE(cell_is(1, 6, 'm'));
    locate(rt, 0, 0, 0, 0, 0, 0);
    // When nothing is held, a locate without flags leaves pending_wrap at 0.
    EXPECT_EQ(page().pending_wrap, 0);
}

// The core prints, wraps and scrolls the page it is given; the write page sees nothing of it.
TEST_F(TextTest, CorePrintsOnlyOnThePageItIsGiven) {
    fill_pattern();
    const std::vector<std::uint8_t> write_page_before = testing::page_bytes(page());
    at(5, 9);
    // Only the clone is passed to the core calls below, with a RuntimeBell, so the write page must
    // end up equal to its snapshot.
    std::unique_ptr<ScreenImage> other = page().clone();
    other->cursor_row = other->bottom_row;
    other->cursor_col = 75;
    // "abcdef" fills the row to column 80 and wraps, the line break scrolls the print window
    // again, fit_text finds no room for 50 bytes after column 40, new_line scrolls once more.
    RuntimeBell bell(rt);
    print_text(*other, "abcdefgh", true, bell);
    other->cursor_col = 40;
    fit_text(*other, std::string(50, 'x'));
    new_line(*other);
    draw_glyph(*other, 'Q');

    EXPECT_TRUE(testing::pages_equal(write_page_before, page(), "core_write_page"));
    EXPECT_EQ(col(), 5);
    EXPECT_EQ(row(), 9);
    EXPECT_EQ(other->cursor_row, other->bottom_row);
    EXPECT_EQ(other->cursor_col, 1);
    // Four scrolls: "abcdef" from row 29 to row 25, column 75; Q drawn at the cursor.
    const std::uint8_t* q = glyph_pixels(16, 'Q');
    const std::uint8_t* a = glyph_pixels(16, 'a');
    const int q_y = (29 - 1) * 16, a_y = (25 - 1) * 16;
    for (int r = 0; r < 16; ++r) {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(other->pixels[(q_y + r) * kWidth + k], q[r * 8 + k] ? 15 : 0);
            // Column 75 begins at pixel x = 74 * 8.
            EXPECT_EQ(other->pixels[(a_y + r) * kWidth + 74 * 8 + k], a[r * 8 + k] ? 15 : 0);
        }
    }
}

TEST_F(RuntimeTest, CharacterPageGetsCodeAndAttributeCells) {
    // Before the first mode switch the write page is the 80 x 25 character page.
    create_text_mode_page(rt);
    // On this page each cell is two bytes, the code and then the attribute, at index (row * 80 +
    // col) * 2 with 0-based row and column.
    ScreenImage& text_page = *rt.pages.write_page;
    // Row 24 is the last row of the print window; row 25 lies outside it.
    text_page.cursor_row = 24;
    print_text(rt, "AB", false);
    EXPECT_EQ(text_page.pixels[(23 * 80 + 0) * 2], 'A');
    // The attribute byte belongs to the cell of 'B'.
    EXPECT_EQ(text_page.pixels[(23 * 80 + 1) * 2 + 1], 0x07);  // colour 7 on 0
    // 78 bytes fill row 24, two wrap onto a scrolled-in row, the line break scrolls again.
    print_text(rt, std::string(80, 'c'), true);
    EXPECT_EQ(text_page.cursor_row, 24);
    EXPECT_EQ(text_page.cursor_col, 1);
    // After two scrolls the "AB" row has moved from 0-based row 23 to 21. The c's from columns 3
    // to 80 end on it, and the two wrapped c's start row 22.
    EXPECT_EQ(text_page.pixels[(21 * 80 + 0) * 2], 'A');
    EXPECT_EQ(text_page.pixels[(21 * 80 + 79) * 2], 'c');
    EXPECT_EQ(text_page.pixels[(22 * 80 + 1) * 2], 'c');
    EXPECT_EQ(text_page.pixels[(22 * 80 + 2) * 2], ' ');
    EXPECT_EQ(text_page.pixels[(23 * 80 + 0) * 2], ' ');
    EXPECT_EQ(text_page.pixels[(24 * 80 + 0) * 2], 0);  // row 25 lies outside the window
}

// ---------------------------------------------------------------------------------------------
// Print statements
// ---------------------------------------------------------------------------------------------

TEST_F(TextTest, PrintLineWithTabTextAndNumbers) {
    // Numbers print with a leading place for the sign and a trailing blank: 3 prints as " 3 ", 0.5
    // as " .5 " and -500 as "-500 ". Texts print exactly as given.
    print_line(rt, Tab{10}, "Jour JJ ("_cp437, 3.0f, ")"_cp437);
    print_line(rt, 7.0f, -500.0f, 0.5f);
    // print_items adds no line break, so the next items continue the same row. é is byte 130 in
    // cp437.
    print_items(rt, "Ann"_cp437, "ée"_cp437);  // continues the line
    print_items(rt, 2024.0f);
    print_line(rt);
    EXPECT_EQ(row_text(1), padded(10, "Jour JJ ( 3 )"));
    EXPECT_EQ(row_text(2), padded(1, " 7 -500  .5 "));
    EXPECT_EQ(row_text(3), padded(1,
                                  "Ann\x82"
                                  "e 2024 "));
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);
}

TEST_F(TextTest, PrintItemsMoveToTheNextLineWhenTheyDoNotFit) {
    at(75, 3);
    // 75 + 6 - 1 = 80, so the text fits.
    print_items(rt, "123456");  // ends exactly on column 80: fits, and holds the cursor
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(page().pending_wrap, 1);
    at(75, 3);
    // 75 + 7 - 1 = 81 does not fit, so the text moves whole to row 4.
    print_items(rt, "1234567");
    EXPECT_EQ(row_text(4), padded(1, "1234567"));
}

TEST_F(TextTest, PendingErrorSkipsTheRestOfTheStatement) {
    raise_error(rt, 5);
    // With an error pending, the tab, the text, the number and the line break are all skipped.
    print_line(rt, Tab{10}, "never", 1.0f);
    EXPECT_EQ(row_text(1), std::string(80, ' '));
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(col(), 1);
    EXPECT_EQ(pending(), 5);
}

TEST_F(TextTest, FormattedStatementsPrintWithoutFitting) {
    // "##" right-aligns 5 in two places as " 5". No fit check is made, and the final flag ends the
    // line.
    print_formatted(rt, "##"_cp437, 12.0f, false);
    print_text(rt, ".", false);
    print_formatted(rt, "##"_cp437, 5.0f, true);
    EXPECT_EQ(row_text(1), padded(1, "12. 5"));
    EXPECT_EQ(row(), 2);

    // Output reaching column 80 wraps byte by byte, never as a whole.
    at(78, 4);
    // "1234" does not fit from column 78 but is not moved: 1, 2 and 3 fill columns 78 to 80, and 4
    // wraps to row 5.
    print_formatted(rt, RtString("####"), 1234.0, false);
    EXPECT_TRUE(cell_is(78, 4, '1'));
    EXPECT_TRUE(cell_is(80, 4, '3'));
    EXPECT_TRUE(cell_is(1, 5, '4'));
}

TEST_F(TextTest, FormattedStatementPrintsWhatWasProducedBeforeAnError) {
    at(1, 3);
    // "ab" is printed before '&' raises error 13, and the line break is skipped.
    print_formatted(rt, RtString("ab&"), 1.0f, true);
    EXPECT_EQ(pending(), 13);
    EXPECT_EQ(row_text(3), padded(1, "ab"));
    EXPECT_EQ(row(), 3);  // no line break
    EXPECT_EQ(col(), 3);

    clear_error();
    // A format with no number field prints its literal bytes and then leaves error 5 pending,
    // again without a line break.
    print_formatted(rt, RtString("xyz"), 1.0, true);
    EXPECT_EQ(pending(), 5);
    EXPECT_EQ(row_text(3), padded(1, "abxyz"));
    EXPECT_EQ(row(), 3);

    // An error pending before the statement: nothing is printed and it stays.
    print_formatted(rt, RtString("##"), 1.0f, true);
    EXPECT_EQ(row_text(3), padded(1, "abxyz"));
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(pending(), 5);
}

}  // namespace
}  // namespace ulm
