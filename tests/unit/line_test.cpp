// Points, lines and boxes: coordinate conversion, stepping, styles, clipping, the cursor.
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "draw_test.h"
#include "pixels.h"
#include "runtime/graphics.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::lit;
using testing::Pixels;
using testing::restricted;
using testing::RuntimeTest;

// The passed bits mark which optional arguments were given: both constants give the first point
// and the colour, and kDashed also gives the style.
constexpr std::uint32_t kSolid = kLineFirstPoint | kLineColor;
constexpr std::uint32_t kDashed = kLineFirstPoint | kLineColor | kLineStyle;
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class LineTest : public testing::DrawTest {};

// Rounding is half to even, so 10.5 gives 10, 11.5 gives 12, -0.5 gives 0 and -1.5 gives -2. The
// default mode adds no offset, so both axes give the same result.
TEST_F(LineTest, CoordinatesConvertToTheNearestPixelHalvesToEven) {
    struct Case {
        float v;
        std::int32_t x;
    } cases[] = {{10.5f, 10}, {11.5f, 12},        {-0.5f, 0},
                 {-1.5f, -2}, {0.49999997f, 0},   {2.4f, 2},
                 {-2.6f, -3}, {1e9f, 1000000000}, {-1e9f, -1000000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(to_pixel_x(rt, c.v), c.x) << c.v;
        EXPECT_EQ(to_pixel_y(rt, c.v), c.x) << c.v;
    }
}

TEST_F(LineTest, ViewportAndWindowModesShiftAndScaleEachAxis) {
    page().view_offset_x = 5;
    page().view_offset_y = -3;
    EXPECT_EQ(to_pixel_x(rt, 10.5f), 10);  // mode 0 ignores the offsets
    page().coord_mode = CoordMode::Viewport;
    EXPECT_EQ(to_pixel_x(rt, 10.5f), 15);
    EXPECT_EQ(to_pixel_y(rt, 11.5f), 9);
    // Window mode computes value * scale + offset, rounds it, then adds the view offset.
    page().coord_mode = CoordMode::Window;
    page().scale_x = 2.0f;
    page().scale_offset_x = 0.25f;
    page().scale_y = -1.0f;
    page().scale_offset_y = 479.0f;
    EXPECT_EQ(to_pixel_x(rt, 1.125f), 7);  // 2.5 -> 2, + 5
    EXPECT_EQ(to_pixel_x(rt, 1.625f), 9);  // 3.5 -> 4, + 5
    // 100 * -1 + 479 = 379, and adding the y offset of -3 gives 376.
    EXPECT_EQ(to_pixel_y(rt, 100.0f), 376);
}

TEST_F(LineTest, ConversionsBeyondThirtyTwoBitsSaturateAndNaNGoesFarAway) {
    // Results outside the 32-bit range clamp to its ends, and NaN maps to the minimum.
    EXPECT_EQ(to_pixel_x(rt, 3e9f), kMax32);
    EXPECT_EQ(to_pixel_x(rt, -3e9f), kMin32);
    EXPECT_EQ(to_pixel_y(rt, kInf), kMax32);
    EXPECT_EQ(to_pixel_y(rt, -kInf), kMin32);
    EXPECT_EQ(to_pixel_x(rt, kNaN), kMin32);
    page().coord_mode = CoordMode::Window;
    // 1e30 times -1e30 lies far below the range, so the result clamps to the minimum.
    page().scale_x = -1e30f;
    EXPECT_EQ(to_pixel_x(rt, 1e30f), kMin32);  // the side follows the scaled value
}

TEST_F(LineTest, PixelLevelExamples) {
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        std::int32_t style;
        Pixels expected;
    };
    // The style is read from bit 15 downwards, one bit per pixel from the first, and repeats every
    // 16 pixels. That is why 0x7FFF hides a single point, and 0x0707 lights line pixels 5 to 7 and
    // 13 to 15. The line steps along its longer axis and rounds the other coordinate at each step.
    const std::vector<Case> cases = {
        {"point", 100, 100, 100, 100, 0xFFFF, {{100, 100}}},
        {"point with bit 15 off", 100, 100, 100, 100, 0x7FFF, {}},
        {"diagonal along y",
         0,
         0,
         10,
         10,
         0xFFFF,
         {{0, 0},
          {1, 1},
          {2, 2},
          {3, 3},
          {4, 4},
          {5, 5},
          {6, 6},
          {7, 7},
          {8, 8},
          {9, 9},
          {10, 10}}},
        {"slope one third", 0, 0, 3, 1, 0xFFFF, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"backwards", 3, 1, 0, 0, 0xFFFF, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"steep", 0, 0, 1, 3, 0xFFFF, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        // c = 0.5 and 1.5 round away from zero, not to even.
        {"halves away from zero", 0, 0, 4, 2, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // The slope 1/6 accumulated in single precision gives 1.4999999 at x = 9, not 1.5.
        {"single-precision accumulation",
         0,
         0,
         12,
         2,
         0xFFFF,
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 1},
          {4, 1},
          {5, 1},
          {6, 1},
          {7, 1},
          {8, 1},
          {9, 1},
          {10, 2},
          {11, 2},
          {12, 2}}},
        {"dash 0x0707", 0, 0, 15, 0, 0x0707, {{5, 0}, {6, 0}, {7, 0}, {13, 0}, {14, 0}, {15, 0}}},
        {"pattern repeats after 16", 0, 0, 40, 0, 0x8000, {{0, 0}, {16, 0}, {32, 0}}},
        {"fractions round before stepping",
         10.5f,
         3,
         11.5f,
         3,
         0xFFFF,
         {{10, 3}, {11, 3}, {12, 3}}},
    };
    for (const Case& c : cases) {
        clear();
        // Colour 9, drawn as a plain line, with the style passed.
        draw_line(rt, c.x1, c.y1, c.x2, c.y2, 9, kLine, c.style, kDashed);
        EXPECT_EQ(lit(page()), c.expected) << c.name;
    }
}

// The clip rectangle is 0..100 on both axes. style_phase counts the line pixels skipped before the
// first visible one: from (-3, 5) the pixels at x = -3, -2 and -1 are cut, giving 3, and from 150
// down to 100 it gives 50. From kMin32 to 0 it is 2^31, which needs 64 bits.
TEST_F(LineTest, ClipperMovesEndpointsAndCountsThePhase) {
    struct Case {
        std::int32_t x1, y1, x2, y2;
        bool visible;
        std::int32_t cx1, cy1, cx2, cy2;
        std::int64_t phase;
    } cases[] = {
        {10, 10, 20, 20, true, 10, 10, 20, 20, 0},
        {-3, 5, 10, 5, true, 0, 5, 10, 5, 3},
        {-5, -5, 10, 10, true, 0, 0, 10, 10, 5},
        {10, 10, 200, 10, true, 10, 10, 100, 10, 0},
        {-10, 50, 110, 50, true, 0, 50, 100, 50, 10},
        {50, -20, 50, 200, true, 50, 0, 50, 100, 20},
        {150, 150, 50, 50, true, 100, 100, 50, 50, 50},
        {50, 50, 50, 50, true, 50, 50, 50, 50, 0},
        {-3, 0, 40, 101, true, 0, 7, 40, 100, 7},  // start nearest(7.046), end nearest(40 - 0.4257)
        {-5, -5, -5, -5, false, 0, 0, 0, 0, 0},
        {-10, 5, -1, 80, false, 0, 0, 0, 0, 0},
        {-10, 5, 5, -10, false, 0, 0, 0, 0, 0},  // passes the corner outside
        {kMin32, 50, kMax32, 50, true, 0, 50, 100, 50, 2147483648LL},
        {kMin32, kMin32, kMax32, kMax32, true, 0, 0, 100, 100, 2147483648LL},
    };
    for (const Case& c : cases) {
        const ClippedLine r = clip_line(c.x1, c.y1, c.x2, c.y2, 0, 0, 100, 100);
        EXPECT_EQ(r.visible, c.visible) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // Endpoints and phase are compared only when both the case and the result call the line
        // visible.
        if (!c.visible || !r.visible) continue;
        EXPECT_EQ(r.x1, c.cx1) << c.x1 << "," << c.y1;
        EXPECT_EQ(r.y1, c.cy1) << c.x1 << "," << c.y1;
        EXPECT_EQ(r.x2, c.cx2) << c.x2 << "," << c.y2;
        EXPECT_EQ(r.y2, c.cy2) << c.x2 << "," << c.y2;
        EXPECT_EQ(r.style_phase, c.phase) << c.x1 << "," << c.y1;
    }
}

TEST_F(LineTest, DashClippedThreePixelsLeftOfTheViewStartsWithBitTwelve) {
    set_view(10, 0, 639, 479);
    // Clipping at x = 10 skips line pixels 7, 8 and 9, so the phase is 3 and the first visible
    // pixel uses style bit 15 - 3 = 12.
    const ClippedLine c = clip_line(7, 20, 40, 20, 10, 0, 639, 479);
    EXPECT_EQ(c.style_phase, 3);
    // Only bit 12 set: the first visible pixel is the only one of the first 16.
    draw_line(rt, 7, 20, 40, 20, 9, kLine, 0x1000, kDashed);
    EXPECT_EQ(lit(page()), (Pixels{{10, 20}, {26, 20}}));
    clear();
    // With 0x0707, line pixel k is lit when k mod 16 is 5..7 or 13..15. At x = 7 + k that gives
    // 12..14, 20..22, 28..30 and 36..38 up to the end at 40.
    draw_line(rt, 7, 20, 40, 20, 9, kLine, 0x0707, kDashed);
    EXPECT_EQ(lit(page()), (Pixels{{12, 20},
                                   {13, 20},
                                   {14, 20},
                                   {20, 20},
                                   {21, 20},
                                   {22, 20},
                                   {28, 20},
                                   {29, 20},
                                   {30, 20},
                                   {36, 20},
                                   {37, 20},
                                   {38, 20}}));
}

// A dashed line entering through each side of a viewport keeps its pattern: inside the view
// it sets exactly the pixels of the same line drawn without the viewport.
TEST_F(LineTest, DashesContinueAcrossEveryViewEdge) {
    struct Case {
        const char* side;
        float x1, y1, x2, y2;
    } cases[] = {
        {"left", 37, 150, 350, 150},   {"right", 603, 120, 50, 120}, {"top", 200, 3, 200, 400},
        {"bottom", 250, 471, 250, 10}, {"corner", 21, 5, 400, 384},
    };
    for (const Case& c : cases) {
        // The line is drawn once with the whole page as the view, then again with a smaller view.
        // restricted keeps only the unclipped pixels inside that smaller view, so equality means
        // the pattern phase carried over the edge.
        set_view(0, 0, 639, 479);
        clear();
        draw_line(rt, c.x1, c.y1, c.x2, c.y2, 9, kLine, 0x0707, kDashed);
        const Pixels whole = lit(page());
        set_view(100, 80, 300, 200);
        clear();
        draw_line(rt, c.x1, c.y1, c.x2, c.y2, 9, kLine, 0x0707, kDashed);
        const Pixels clipped = lit(page());
        EXPECT_FALSE(clipped.empty()) << c.side;
        EXPECT_EQ(clipped, restricted(whole, 100, 80, 300, 200)) << c.side;
    }
}

// Slanted lines may step one pixel apart from the unclipped line after clipping, never more,
// and never outside the view.
TEST_F(LineTest, SlantedLinesClipToTheViewOnAllSides) {
    const float lines[][4] = {{20, 100, 600, 170}, {620, 60, 10, 300}, {150, 10, 260, 470},
                              {280, 460, 120, 20}, {40, 20, 610, 410}, {90, 190, 310, 95}};
    for (const auto& l : lines) {
        set_view(0, 0, 639, 479);
        clear();
        draw_line(rt, l[0], l[1], l[2], l[3], 9, kLine, 0, kSolid);
        const Pixels whole = lit(page());
        set_view(100, 80, 300, 200);
        clear();
        draw_line(rt, l[0], l[1], l[2], l[3], 9, kLine, 0, kSolid);
        const Pixels clipped = lit(page());
        EXPECT_FALSE(clipped.empty());
        // An x-major line is compared within one row up or down in the same column, a y-major line
        // within one column left or right in the same row.
        const bool x_major = std::fabs(l[2] - l[0]) > std::fabs(l[3] - l[1]);
        for (auto [x, y] : clipped) {
            EXPECT_TRUE(x >= 100 && x <= 300 && y >= 80 && y <= 200) << x << "," << y;
            bool near = false;
            for (int delta = -1; delta <= 1; ++delta) {
                near = near ||
                       whole.count(x_major ? std::pair{x, y + delta} : std::pair{x + delta, y});
            }
            EXPECT_TRUE(near) << x << "," << y;
        }
    }
}

// Without kLineFirstPoint the line starts at the cursor (320, 240) and x1, y1 are ignored.
// kLineFirstRelative adds the cursor to the first point: -10 + 320 = 310. kLineSecondRelative adds
// the first point to the second: 100 + 5 = 105 and 100 - 7 = 93. The cursor ends at the unrounded
// second point, such as 30.7.
TEST_F(LineTest, CursorFollowsThePassedBits) {
    struct Case {
        const char* name;
        std::uint32_t passed;
        float x1, y1, x2, y2;
        Pixels ends;  // the two end pixels
        float cursor_x, cursor_y;
    } cases[] = {
        {"both points", kLineFirstPoint, 10, 20, 30.7f, 20.2f, {{10, 20}, {31, 20}}, 30.7f, 20.2f},
        {"from the cursor", 0, 999, 999, 330, 240, {{320, 240}, {330, 240}}, 330, 240},
        {"first relative",
         kLineFirstPoint | kLineFirstRelative,
         -10,
         5,
         300,
         245,
         {{310, 245}, {300, 245}},
         300,
         245},
        {"second relative",
         kLineFirstPoint | kLineSecondRelative,
         100,
         100,
         5,
         -7,
         {{100, 100}, {105, 93}},
         105,
         93},
        {"both relative",
         kLineFirstPoint | kLineFirstRelative | kLineSecondRelative,
         1,
         2,
         3,
         0,
         {{321, 242}, {324, 242}},
         324,
         242},
        {"second relative to the cursor",
         kLineSecondRelative,
         0,
         0,
         -20,
         0,
         {{320, 240}, {300, 240}},
         300,
         240},
    };
    for (const Case& c : cases) {
        clear();
        page().last_x = 320;
        page().last_y = 240;
        // Colour 0 is given but kLineColor is not passed, so the line draws in 15, the colour the
        // end pixels are checked for.
        draw_line(rt, c.x1, c.y1, c.x2, c.y2, 0, kLine, 0, c.passed);
        for (auto [x, y] : c.ends) EXPECT_EQ(pixel(x, y), 15) << c.name << " " << x << "," << y;
        EXPECT_EQ(page().last_x, c.cursor_x) << c.name;
        EXPECT_EQ(page().last_y, c.cursor_y) << c.name;
    }
}

TEST_F(LineTest, LineOutsideTheViewStillMovesTheCursor) {
    // A line wholly outside the view draws nothing yet still moves the cursor to the exact second
    // point and records colour 9.
    draw_line(rt, 700, 10, 900, -50.5f, 9, kLine, 0, kSolid);
    EXPECT_TRUE(lit(page()).empty());
    EXPECT_EQ(page().last_x, 900.0f);
    EXPECT_EQ(page().last_y, -50.5f);
    EXPECT_EQ(page().draw_color, 9u);
}

TEST_F(LineTest, ColoursAreMaskedAndRecorded) {
    struct Case {
        std::int32_t color;
        std::uint32_t passed;
        std::uint8_t stored;
    } cases[] = {{18, kSolid, 2}, {-1, kSolid, 15}, {16, kSolid, 0}, {7, kLineFirstPoint, 15}};
    for (const Case& c : cases) {
        clear();
        draw_line(rt, 5, 5, 5, 5, c.color, kLine, 0, c.passed);
        EXPECT_EQ(pixel(5, 5), c.stored) << c.color;
        const std::uint32_t expected_draw = (c.passed & kLineColor) ? std::uint32_t(c.color) : 15u;
        EXPECT_EQ(page().draw_color, expected_draw) << c.color;
    }
}

TEST_F(LineTest, UnknownKindDrawsNothingButMovesTheCursor) {
    // Kind 3 draws nothing and leaves draw_color at 15, but still moves the cursor to the second
    // point.
    draw_line(rt, 5, 5, 50, 50, 9, 3, 0, kSolid);
    EXPECT_TRUE(lit(page()).empty());
    EXPECT_EQ(page().last_x, 50.0f);
    EXPECT_EQ(page().draw_color, 15u);
}

TEST_F(LineTest, BoxesRestartThePatternOnEachSide) {
    draw_line(rt, 7, 7, 7, 7, 9, kBox, 0, kSolid);
    EXPECT_EQ(lit(page()), (Pixels{{7, 7}}));
    clear();
    // Each side restarts the pattern at a different corner, so 0x8000 lights only the four
    // corners. The solid box sets each of its 10 edge pixels once, and a box of one point sets a
    // single pixel.
    draw_line(rt, 10, 10, 20, 15, 9, kBox, 0x8000, kDashed);
    EXPECT_EQ(lit(page()), (Pixels{{10, 10}, {20, 10}, {20, 15}, {10, 15}}));
    clear();
    draw_line(rt, 10, 10, 13, 12, 9, kBox, 0, kSolid);
    EXPECT_EQ(lit(page()), (Pixels{{10, 10},
                                   {11, 10},
                                   {12, 10},
                                   {13, 10},
                                   {13, 11},
                                   {13, 12},
                                   {12, 12},
                                   {11, 12},
                                   {10, 12},
                                   {10, 11}}));
}

TEST_F(LineTest, FilledBoxesOrderTheCornersAndClipToTheView) {
    // The corners are put in order, so (5, 5) to (2, 2) fills the 4 by 4 square 2..5, and the
    // style bit 0x0001 has no effect.
    draw_line(rt, 5, 5, 2, 2, 9, kFilledBox, 0x0001, kDashed);  // the style is ignored
    Pixels expected;
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x) expected.insert({x, y});
    EXPECT_EQ(lit(page()), expected);

    clear();
    set_view(100, 80, 300, 200);
    // Huge corners clip to the view: x 100..300 and y 150..200, giving 201 * 51 pixels.
    draw_line(rt, -1e10f, 150, 1e10f, 1e30f, 9, kFilledBox, 0, kSolid);
    const Pixels filled = lit(page());
    EXPECT_EQ(filled.size(), 201u * 51u);
    EXPECT_EQ(*filled.begin(), std::pair(100, 150));
    EXPECT_EQ(*filled.rbegin(), std::pair(300, 200));

    clear();
    // A box starting at x = 301 lies right of the view edge at 300 and fills nothing.
    draw_line(rt, 301, 0, 400, 400, 9, kFilledBox, 0, kSolid);
    EXPECT_TRUE(lit(page()).empty());
}

TEST_F(LineTest, PendingErrorOrTextPageLeavesEverythingAlone) {
    // With an error already pending, draw_line draws nothing, leaves the cursor at 320 and
    // draw_color at 15, and keeps error code 6 rather than replacing it.
    raise_error(rt, 6);
    draw_line(rt, 0, 0, 100, 100, 9, kLine, 0, kSolid);
    EXPECT_TRUE(lit(page()).empty());
    EXPECT_EQ(page().last_x, 320.0f);
    EXPECT_EQ(page().draw_color, 15u);
    EXPECT_EQ(rt.errors.pending_error.load(), 6);
}

// Built on RuntimeTest because it makes its own text page; drawing there raises 5 and changes
// neither the page bytes nor the cursor.
TEST_F(RuntimeTest, LineOnATextPageRaisesFive) {
    create_text_mode_page(rt);
    ScreenImage& text = *rt.pages.write_page;
    const float x = text.last_x;
    const std::vector<std::uint8_t> before(text.owned_pixels);
    draw_line(rt, 0, 0, 10, 10, 9, kLine, 0, kSolid);
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
    EXPECT_EQ(text.owned_pixels, before);
    EXPECT_EQ(text.last_x, x);
}

TEST_F(LineTest, FarCoordinatesClipExactly) {
    // A horizontal line from -1e9 to 1e9 fills exactly the 640 pixels of row 100.
    draw_line(rt, -1e9f, 100, 1e9f, 100, 9, kLine, 0, kSolid);
    Pixels row;
    for (int x = 0; x < 640; ++x) row.insert({x, 100});
    EXPECT_EQ(lit(page()), row);

    clear();
    // The huge diagonal clips to exactly (i, i) for i below 480; passing the 32-bit extremes
    // straight to draw_clipped_line must give the same pixels.
    draw_line(rt, -1e9f, -1e9f, 1e9f, 1e9f, 9, kLine, 0, kSolid);
    Pixels diagonal;
    for (int i = 0; i < 480; ++i) diagonal.insert({i, i});
    EXPECT_EQ(lit(page()), diagonal);

    clear();
    draw_clipped_line(rt, kMin32, kMin32, kMax32, kMax32, 9);
    EXPECT_EQ(lit(page()), diagonal);
}

// Pixel coordinates beyond the 32-bit range are not supported: such a line draws nothing, yet
// the cursor moves as always. A point that is no finite number moves nothing at all.
TEST_F(LineTest, UnsupportedAndNonFiniteCoordinates) {
    // The second point converts beyond the 32-bit range, so nothing is drawn, while the cursor
    // still moves to 3e9.
    draw_line(rt, 100, 100, 3e9f, 100, 9, kLine, 0, kSolid);
    EXPECT_TRUE(lit(page()).empty());
    EXPECT_EQ(page().last_x, 3e9f);

    const float bad[] = {kNaN, kInf, -kInf};
    for (float b : bad) {
        for (int which = 0; which < 4; ++which) {
            float v[4] = {10, 10, 50, 50};
            // NaN or an infinity in any one of the four coordinates leaves pixels, cursor and
            // draw_color exactly as they were.
            v[which] = b;
            page().last_x = 1;
            page().last_y = 2;
            page().draw_color = 4;
            draw_line(rt, v[0], v[1], v[2], v[3], 9, kLine, 0, kSolid);
            EXPECT_TRUE(lit(page()).empty()) << b << " at " << which;
            EXPECT_EQ(page().last_x, 1.0f);
            EXPECT_EQ(page().last_y, 2.0f);
            EXPECT_EQ(page().draw_color, 4u);
        }
    }
    // A relative sum that overflows to infinity counts as well.
    page().last_x = 3e38f;
    // 3e38 + 3e38 overflows float to infinity, so this counts as a non-finite point: nothing moves
    // and no error is raised.
    draw_line(rt, 3e38f, 0, 10, 10, 9, kLine, 0, kSolid | kLineFirstRelative);
    EXPECT_EQ(page().last_x, 3e38f);
    EXPECT_FALSE(error_pending(rt));
}

// A view set beyond the page is limited to the page: nothing is written outside the buffer
// (AddressSanitizer watches the writes).
TEST_F(LineTest, ViewLargerThanThePageStopsAtThePageEdge) {
    // The view is limited to the 640 by 480 page, so lines along the last row and column and a box
    // row still land on the page edge pixels.
    set_view(-100, -100, 5000, 5000);
    draw_line(rt, -50, 479, 3000, 479, 9, kLine, 0, kSolid);
    draw_line(rt, 639, -50, 639, 3000, 9, kLine, 0, kSolid);
    draw_line(rt, -50, 200, 3000, 200, 9, kFilledBox, 0, kSolid);
    EXPECT_EQ(pixel(0, 479), 9);
    EXPECT_EQ(pixel(639, 0), 9);
    EXPECT_EQ(pixel(0, 200), 9);
    // Column 640 and column -1 lie outside the page, so these calls must leave every page pixel as
    // it was.
    set_pixel_clipped(rt, 640, 10, 9);
    set_pixel_clipped(rt, -1, 10, 9);
    put_pixel(rt, 700, 479, 9);
    EXPECT_EQ(pixel(639, 10), 9);  // from the vertical line only
}

}  // namespace
}  // namespace ulm
