// The page model: mode switch, colours, clearing, fonts and palette.
#include <algorithm>
#include <memory>
#include <type_traits>

#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::Mode12Test;
using testing::RuntimeTest;

// Checks each field that a switch to mode 12 sets. The page is 640x480 with 80 columns and 30 text
// rows, so each cell is 640/80 = 8 by 480/30 = 16 pixels. The print window runs from row 1 to row
// 29, the graphics cursor sits at the centre (320, 240), the view ends at pixel (639, 479) and
// every pixel is 0.
TEST_F(Mode12Test, SwitchGivesTheDocumentedPage) {
    ScreenImage& p = page();
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    EXPECT_EQ(p.mode, 12);
    EXPECT_EQ(p.text_columns(), 80);
    EXPECT_EQ(p.text_rows(), 30);
    EXPECT_EQ(p.top_row, 1);
    EXPECT_EQ(p.bottom_row, 29);
    EXPECT_EQ(p.cursor_col, 1);
    EXPECT_EQ(p.cursor_row, 1);
    EXPECT_EQ(p.fg_color, 15u);
    EXPECT_EQ(p.bg_color, 0u);
    EXPECT_EQ(p.draw_color, 15u);
    EXPECT_EQ(p.color_mask, 15u);
    EXPECT_EQ(p.image_flags, 7u);
    EXPECT_EQ(p.last_x, 320.0f);
    EXPECT_EQ(p.last_y, 240.0f);
    EXPECT_EQ(p.view_x2, 639);
    EXPECT_EQ(p.view_y2, 479);
    EXPECT_TRUE(std::all_of(p.pixels, p.pixels + 640 * 480, [](auto v) { return v == 0; }));
    // The new page becomes both the displayed page and the page that is read.
    EXPECT_EQ(rt.pages.display_page, &p);
    EXPECT_EQ(rt.pages.read_page, &p);
    // Only the first 16 palette entries come from default_palette; entries 16 to 255 stay 0 on
    // this page.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.palette[i], default_palette[i]) << i;
    for (int i = 16; i < 256; ++i) EXPECT_EQ(p.palette[i], 0u) << i;
}

// Asking for the mode already in force keeps the same page object, its pixels, text cursor and
// foreground colour, and raises no error.
TEST_F(Mode12Test, SelectingTheModeInForceChangesNothing) {
    page().pixels[1234] = 9;
    page().cursor_row = 7;
    set_color(rt, 3, 0, 0, kColorForeground);
    ScreenImage* before = &page();
    screen_mode(rt, 12, 0, 0, 0, 0, kScreenModeMode);
    EXPECT_EQ(&page(), before);
    EXPECT_EQ(page().pixels[1234], 9);
    EXPECT_EQ(page().cursor_row, 7);
    EXPECT_EQ(page().fg_color, 3u);
    EXPECT_FALSE(error_pending(rt));
}

// The runtime is renewed for each mode because a pending error makes later page operations do
// nothing. Without the renewal, the first failure could hide whether a later mode raised 5 for
// itself.
TEST_F(RuntimeTest, IllegalModesRaiseFiveAndChangeNothing) {
    for (int mode : {3, 4, 5, 6, 14, 100, -7}) {
        renew_runtime();
        create_text_mode_page(rt);
        ScreenImage* before = rt.pages.display_page;
        screen_mode(rt, mode, 0, 0, 0, 0, kScreenModeMode);
        EXPECT_EQ(rt.errors.pending_error.load(), 5) << mode;
        EXPECT_EQ(rt.pages.display_page, before) << mode;
    }
}

// A call with any bad argument applies none of its values. Foreground 16 or 0xFFFFFFFF, background
// 16, or any border flag in `passed` (even border 0) raises 5. Foreground and background then keep
// 15 and 0.
TEST_F(Mode12Test, SetColorRejectsOutOfRangeAndBorder) {
    struct Case {
        std::uint32_t fg, bg, border, passed;
    };
    constexpr std::uint32_t kBoth = kColorForeground | kColorBackground;
    for (Case c : {Case{16, 0, 0, kColorForeground}, Case{0xFFFFFFFFu, 0, 0, kColorForeground},
                   Case{1, 16, 0, kBoth}, Case{1, 0, 0, kColorBorder},
                   Case{1, 1, 1, kBoth | kColorBorder}}) {
        // Cleared before each case; otherwise the error from the previous case would make
        // set_color return early and pass for the wrong reason.
        rt.errors.pending_error = 0;
        set_color(rt, c.fg, c.bg, c.border, c.passed);
        EXPECT_EQ(rt.errors.pending_error.load(), 5) << c.fg << " " << c.passed;
        EXPECT_EQ(page().fg_color, 15u);
        EXPECT_EQ(page().bg_color, 0u);
    }
    rt.errors.pending_error = 0;
    // Both values are in range and no border is passed, so both apply.
    set_color(rt, 14, 2, 0, kColorForeground | kColorBackground);
    EXPECT_EQ(page().fg_color, 14u);
    EXPECT_EQ(page().bg_color, 2u);
    EXPECT_EQ(page().draw_color, 15u);  // colours apply to later output only
}

// Clearing with background 4 fills all 640*480 pixels with 4, homes the text cursor to (1, 1) and
// moves the graphics cursor back to the centre, but pending_wrap keeps its value.
TEST_F(Mode12Test, ClearScreenFillsWithBackgroundHomesAndKeepsPendingWrap) {
    set_color(rt, 0, 4, 0, kColorBackground);
    page().cursor_col = 40;
    page().cursor_row = 12;
    page().pending_wrap = 1;
    page().last_x = 3;
    clear_screen(rt, 0, 0, 0);
    EXPECT_TRUE(
        std::all_of(page().pixels, page().pixels + 640 * 480, [](auto v) { return v == 4; }));
    EXPECT_EQ(page().cursor_col, 1);
    EXPECT_EQ(page().cursor_row, 1);
    EXPECT_EQ(page().pending_wrap, 1);
    EXPECT_EQ(page().last_x, 320.0f);
    EXPECT_EQ(page().last_y, 240.0f);
}

// Method 2 clears only the print window rows 1 to 29. That is 29 * 16 = 464 pixel rows, so y 0 to
// 463 become 0 while y 464, the top of text row 30, keeps 7. It also leaves the graphics cursor
// where it was.
TEST_F(Mode12Test, ClearScreenMethodTwoClearsOnlyThePrintWindowRows) {
    std::fill(page().pixels, page().pixels + 640 * 480, 7);
    page().last_x = 5;
    clear_screen(rt, 2, 0, kClearMethod);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(639, 463), 0);
    EXPECT_EQ(pixel(0, 464), 7);  // row 30 lies outside the print window
    EXPECT_EQ(page().last_x, 5.0f);
}

// Method 3 and fill colour 16 are each rejected with 5, and neither call touches pixel 0.
TEST_F(Mode12Test, ClearScreenRejectsBadMethodAndFill) {
    page().pixels[0] = 9;
    clear_screen(rt, 3, 0, kClearMethod);
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
    rt.errors.pending_error = 0;
    clear_screen(rt, 0, 16, kClearFill);
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
    EXPECT_EQ(page().pixels[0], 9);
}

// With error 5 already pending, set_color and clear_screen return without changing the page.
TEST_F(Mode12Test, PendingErrorMakesPageOperationsDoNothing) {
    raise_error(rt, 5);
    page().pixels[0] = 9;
    set_color(rt, 3, 0, 0, kColorForeground);
    clear_screen(rt, 0, 0, 0);
    EXPECT_EQ(page().fg_color, 15u);
    EXPECT_EQ(page().pixels[0], 9);
}

// A member-wise copy would share the original's buffers; only clone() copies a page.
static_assert(!std::is_copy_constructible_v<ScreenImage>);
static_assert(!std::is_copy_assignable_v<ScreenImage>);

// clone gives a page whose pixels and palette point into its own owned vectors. Its bytes and
// fields are equal to the source, and its image_flags hold only the two ownership bits.
TEST_F(Mode12Test, CloneOwnsCopiesOfPixelsAndPalette) {
    page().pixels[77] = 9;
    page().cursor_row = 12;
    page().fg_color = 3;
    const std::unique_ptr<ScreenImage> copy = page().clone();
    ASSERT_NE(copy->pixels, page().pixels);
    ASSERT_NE(copy->palette, page().palette);
    EXPECT_EQ(copy->pixels, copy->owned_pixels.data());
    EXPECT_EQ(copy->palette, copy->owned_palette.data());
    EXPECT_EQ(copy->owned_pixels.size(), 640u * 480u);
    EXPECT_TRUE(testing::pages_equal(testing::page_bytes(page()), *copy, "clone"));
    EXPECT_EQ(copy->cursor_row, 12);
    EXPECT_EQ(copy->fg_color, 3u);
    EXPECT_EQ(copy->width, 640);
    // It owns both buffers and is on no page table.
    EXPECT_EQ(copy->image_flags, kOwnsPalette | kOwnsPixels);

    // Writing to either leaves the other alone.
    copy->pixels[77] = 4;
    copy->palette[1] = 0xFF123456u;
    // Written after cloning to show that changes on the source do not reach the copy, just as the
    // copy's writes do not reach the source.
    page().pixels[78] = 5;
    EXPECT_EQ(page().pixels[77], 9);
    EXPECT_EQ(page().palette[1], default_palette[1]);
    EXPECT_EQ(copy->pixels[78], 0);
}

// The page core reports its errors; raising them is the named operations' business.
TEST_F(Mode12Test, CoreFunctionsReturnTheirErrorsAndRaiseNothing) {
    // These overloads take the store or the page directly and report the error by return value or
    // out parameter, so error_pending stays false and the page keeps its colour and cursor.
    PageStore& store = rt.pages;
    ScreenImage& p = page();
    std::int32_t error = 0;
    EXPECT_EQ(screen_mode(store, 7, kScreenModeMode), 5);
    // Mode 12 is already in force, so nothing is replaced and error stays 0. Mode 3 also returns
    // false, but sets error to 5.
    EXPECT_FALSE(screen_mode_replaces_pages(store, 12, kScreenModeMode, error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(screen_mode_replaces_pages(store, 3, kScreenModeMode, error));
    EXPECT_EQ(error, 5);
    EXPECT_EQ(set_color(p, 16, 0, 0, kColorForeground), 5);
    EXPECT_EQ(clear_screen(p, 0, 16, kClearFill), 5);
    EXPECT_EQ(locate(store, p, 0, 1, 0, 0, 0, kLocateRow), 5);
    // Column 40000 gives empty text and error 6.
    EXPECT_EQ(tab_to(p, 40000, error), "");
    EXPECT_EQ(error, 6);
    RtString out;
    (void)print_using(RtString("&"), 1.0f, 0, out, error);
    EXPECT_EQ(error, 13);
    EXPECT_EQ(char_text(256, error), "");
    EXPECT_EQ(error, 5);
    // "&H1" followed by 16 zeros has 17 hex digits. It yields 0 with error 6, while "&HFF" yields
    // 255.
    EXPECT_EQ(text_to_number("&H1" + std::string(16, '0'), error), 0.0L);
    EXPECT_EQ(error, 6);
    EXPECT_FALSE(error_pending(rt));
    EXPECT_EQ(p.fg_color, 15u);
    EXPECT_EQ(p.cursor_row, 1);

    // The same calls succeed and report 0.
    EXPECT_EQ(set_color(p, 4, 0, 0, kColorForeground), 0);
    EXPECT_EQ(p.fg_color, 4u);
    // Moves the cursor to row 3, column 5; tab_to(p, 10) then returns 10 - 5 = 5 spaces.
    EXPECT_EQ(locate(store, p, 3, 5, 0, 0, 0, kLocateRow | kLocateColumn), 0);
    EXPECT_EQ(p.cursor_row, 3);
    EXPECT_EQ(tab_to(p, 10, error), std::string(5, ' '));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(text_to_number("&HFF", error), 255.0L);
    EXPECT_EQ(error, 0);
}

TEST(FontTables, GlyphsMatchTheRomBytes) {
    // Each glyph stores one byte per pixel, 8 per row. row_bits packs a row with the leftmost
    // pixel as the top bit, so any nonzero byte sets its bit. For example, bytes 0,0,0,1,0,0,0,0
    // pack to 0x10.
    auto row_bits = [](const std::uint8_t* glyph, int row) {
        int v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 1) | (glyph[row * 8 + k] ? 1 : 0);
        return v;
    };
    struct Case {
        std::uint8_t code;
        std::vector<int> rows;
    };
    // The VGA 8x16 ROM: 'A', 'é' (0x82) and 'º' (0xA7).
    for (const Case& c : {Case{0x41,
                               {0x00, 0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6,
                                0xc6, 0x00, 0x00, 0x00, 0x00}},
                          Case{0x82,
                               {0x00, 0x0c, 0x18, 0x30, 0x00, 0x7c, 0xc6, 0xfe, 0xc0, 0xc0, 0xc6,
                                0x7c, 0x00, 0x00, 0x00, 0x00}},
                          Case{0xA7,
                               {0x00, 0x38, 0x6c, 0x6c, 0x38, 0x00, 0x7c, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00}}}) {
        // glyph_pixels(16, code) returns the 16 rows of a glyph from the 8x16 font;
        // glyph_pixels(8, code) returns the 8-row font's glyph.
        const std::uint8_t* g = glyph_pixels(16, c.code);
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(row_bits(g, r), c.rows[r]) << int(c.code) << " row " << r;
    }
    // The 8x8 ROM: 'A'.
    const std::vector<int> a8 = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    for (int r = 0; r < 8; ++r) EXPECT_EQ(row_bits(glyph_pixels(8, 'A'), r), a8[r]);
    // Every stored byte is 0x00 or 0xFF.
    EXPECT_TRUE(std::all_of(font_8x16.begin(), font_8x16.end(),
                            [](auto v) { return v == 0 || v == 0xFF; }));
}

// The first 16 entries are the vga16 values with the top byte 0xFF. Entries 16 to 31 form a ramp
// from 0xFF000000 to 0xFFFFFFFF, and entries 248 to 255 are 0xFF000000.
TEST(DefaultPalette, SixteenColoursGreyRampAndBlackTail) {
    const std::uint32_t vga16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(default_palette[i], 0xFF000000u | vga16[i]) << i;
    EXPECT_EQ(default_palette[16], 0xFF000000u);
    EXPECT_EQ(default_palette[31], 0xFFFFFFFFu);
    // Checks that the low byte rises strictly from entry 16 through entry 30; entry 31 is checked
    // above as white.
    for (int i = 17; i < 31; ++i)
        EXPECT_GT(default_palette[i] & 0xFF, default_palette[i - 1] & 0xFF);
    for (int i = 248; i < 256; ++i) EXPECT_EQ(default_palette[i], 0xFF000000u) << i;
}

}  // namespace
}  // namespace ulm
