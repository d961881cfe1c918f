// Circles, arcs and ellipses: the quarter walk, mirroring, arcs, aspect, clipping, bad input.
#include <algorithm>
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

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Offsets from the centre, mirrored into all four quadrants.
Pixels mirrored(int cx, int cy, std::initializer_list<std::pair<int, int>> quarter) {
    Pixels out;
    for (auto [dx, dy] : quarter) {
        out.insert({cx + dx, cy - dy});
        out.insert({cx - dx, cy - dy});
        out.insert({cx - dx, cy + dy});
        out.insert({cx + dx, cy + dy});
    }
    return out;
}

bool has_full_block(const Pixels& p) {
    for (auto [x, y] : p) {
        if (p.count({x + 1, y}) && p.count({x, y + 1}) && p.count({x + 1, y + 1})) return true;
    }
    return false;
}

int neighbours(const Pixels& p, int x, int y) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) n += (dx || dy) && p.count({x + dx, y + dy});
    return n;
}

class CircleTest : public testing::DrawTest {
  protected:
    void circle(double x, double y, double r) {
        draw_circle(rt, x, y, r, 9, 0, 0, 0, kCircleColor);
    }
    void arc(double x, double y, double r, double start, double end) {
        draw_circle(rt, x, y, r, 9, start, end, 0, kCircleColor | kCircleStart | kCircleEnd);
    }
    void ellipse(double x, double y, double r, double aspect) {
        draw_circle(rt, x, y, r, 9, 0, 0, aspect, kCircleColor | kCircleAspect);
    }
    // Largest horizontal and vertical distance of a lit pixel from (cx, cy).
    std::pair<int, int> extent(int cx, int cy) {
        int ex = -1, ey = -1;
        for (auto [x, y] : lit(page())) {
            ex = std::max(ex, std::abs(x - cx));
            ey = std::max(ey, std::abs(y - cy));
        }
        return {ex, ey};
    }
};

TEST_F(CircleTest, SmallRadii) {
    circle(100, 100, 0);
    EXPECT_EQ(lit(page()), (Pixels{{100, 100}}));
    clear();
    circle(100, 100, 1);
    EXPECT_EQ(lit(page()), (Pixels{{101, 100}, {99, 100}, {100, 99}, {100, 101}}));
    clear();
    circle(100, 100, 2);
    const Pixels two = mirrored(100, 100, {{2, 0}, {2, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(two.size(), 12u);
    EXPECT_EQ(lit(page()), two);
    clear();
    circle(100, 100, -2);
    EXPECT_EQ(lit(page()), two);
}

TEST_F(CircleTest, CentreRoundsHalfAwayFromZero) {
    circle(100.5, 99.5, 0);
    EXPECT_EQ(lit(page()), (Pixels{{101, 100}}));
    EXPECT_EQ(page().last_x, 100.5f);
}

// The outline of larger circles: on the ideal circle to within a pixel, closed, one pixel thin.
TEST_F(CircleTest, OutlineIsThinAndClosed) {
    for (int r : {3, 4, 6, 10, 37, 100, 210}) {
        clear();
        circle(320, 240, r);
        const Pixels p = lit(page());
        EXPECT_FALSE(has_full_block(p)) << r;
        for (auto [x, y] : p) {
            const double dist = std::hypot(x - 320.0, y - 240.0);
            EXPECT_LE(std::fabs(dist - r), 0.75) << r << ": " << x << "," << y;
            EXPECT_GE(neighbours(p, x, y), 2) << r << ": " << x << "," << y;
        }
        for (int y = 240 - r; y <= 240 + r; ++y) {
            int in_row = 0;
            for (int x = 320 - r; x <= 320 + r; ++x) in_row += p.count({x, y});
            EXPECT_GE(in_row, 1) << r << " row " << y;
        }
    }
}

// An arc is the part of the full circle in its angular range. At either end the arc may stop a
// step early or reach a step further, by the accumulated angles (a pending point is tested with
// the angle of the step that plots it): one pixel beyond the range is allowed, and only the
// pixels at least two pixels inside it are required.
struct ArcCheck {
    int x1, y1, x2, y2;      // the arc's part of the full circle lies in this rectangle
    int cx1, cy1, cx2, cy2;  // and every pixel of the full circle in this one is set
};

::testing::AssertionResult is_arc(const Pixels& p, const Pixels& full, const ArcCheck& a,
                                  const Pixels& lines) {
    for (auto px : lines) {
        if (!p.count(px)) {
            return ::testing::AssertionFailure()
                   << "radius line pixel " << px.first << "," << px.second << " missing";
        }
    }
    for (auto [x, y] : p) {
        const bool on_arc = full.count({x, y}) && x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2;
        if (!on_arc && !lines.count({x, y})) {
            return ::testing::AssertionFailure() << "stray pixel " << x << "," << y;
        }
    }
    for (auto px : restricted(full, a.cx1, a.cy1, a.cx2, a.cy2)) {
        if (!p.count(px)) {
            return ::testing::AssertionFailure()
                   << "arc pixel " << px.first << "," << px.second << " missing";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(CircleTest, QuarterArcWithRadiusLines) {
    circle(200, 200, 10);
    const Pixels full = lit(page());
    clear();
    arc(200, 200, 10, -kPi / 2, -kPi);
    Pixels lines;
    for (int i = 0; i <= 9; ++i) {
        lines.insert({200, 200 - i});  // towards the top: stops at cy - 9
        lines.insert({200 - i, 200});  // towards the left: stops at cx - 9
    }
    const Pixels p = lit(page());
    EXPECT_TRUE(is_arc(p, full, {190, 190, 201, 201, 190, 190, 198, 198}, lines));
    EXPECT_TRUE(p.count({200, 190}));  // the arc's own end points
    EXPECT_TRUE(p.count({190, 200}));

    // Towards the right and the bottom the lines reach the arc.
    clear();
    arc(200, 200, 10, -(3 * kPi / 2), -kTwoPi);
    lines.clear();
    for (int i = 0; i <= 10; ++i) {
        lines.insert({200, 200 + i});
        lines.insert({200 + i, 200});
    }
    EXPECT_TRUE(is_arc(lit(page()), full, {199, 199, 210, 210, 202, 202, 210, 210}, lines));
}

TEST_F(CircleTest, WrappedArcRunsThroughZero) {
    circle(200, 200, 30);
    const Pixels full = lit(page());
    clear();
    arc(200, 200, 30, 3 * kPi / 2, kPi / 2);
    EXPECT_TRUE(is_arc(lit(page()), full, {199, 0, 639, 479, 202, 0, 639, 479}, {}));
    // Without the wrap the same angles give the left half.
    clear();
    arc(200, 200, 30, kPi / 2, 3 * kPi / 2);
    EXPECT_TRUE(is_arc(lit(page()), full, {0, 0, 201, 479, 0, 0, 198, 479}, {}));
}

TEST_F(CircleTest, AnglesBeyondTwoPiRaiseFiveAndMoveNothing) {
    struct Case {
        double start, end;
        std::uint32_t bits;
    } cases[] = {{0, 7, kCircleEnd},
                 {-7, 1, kCircleStart | kCircleEnd},
                 {kNaN, 1, kCircleStart},
                 {0, -kInf, kCircleEnd},
                 {kTwoPi + 1e-12, 0, kCircleStart}};
    for (const Case& c : cases) {
        renew_runtime();
        screen_mode(rt, 12, 0, 0, 0, 0, 1);
        draw_circle(rt, 100, 100, 10, 9, c.start, c.end, 0, kCircleColor | c.bits);
        EXPECT_EQ(rt.errors.pending_error.load(), 5) << c.start << " " << c.end;
        EXPECT_EQ(page().last_x, 320.0f);
        EXPECT_TRUE(lit(page()).empty());
    }
    // Exactly 2 pi, and negative zero, are fine.
    renew_runtime();
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    circle(100, 100, 10);
    const Pixels full = lit(page());
    clear();
    arc(100, 100, 10, -0.0, kTwoPi);
    EXPECT_FALSE(error_pending(rt));
    EXPECT_EQ(lit(page()), full);
}

TEST_F(CircleTest, AspectRules) {
    struct Case {
        double aspect;
        int ex, ey;
    } cases[] = {{1, 48, 48},  {0.5, 48, 24}, {2, 24, 48}, {-0.5, 48, 24}, {-0.25, 48, 36},
                 {-1, 48, 48}, {-3, 48, 48},  {0, 48, 0},  {kNaN, 48, 48}, {kInf, 0, 48}};
    for (const Case& c : cases) {
        clear();
        ellipse(320, 240, 48, c.aspect);
        EXPECT_EQ(extent(320, 240), std::pair(c.ex, c.ey)) << c.aspect;
    }
    // A negative aspect above -1 flattens like its complement to 1.
    clear();
    ellipse(320, 240, 48, -0.5);
    const Pixels negative = lit(page());
    clear();
    ellipse(320, 240, 48, 0.5);
    EXPECT_EQ(lit(page()), negative);
}

TEST_F(CircleTest, DefaultAspectFollowsTheMode) {
    struct Case {
        std::uint16_t mode;
        int ey;
    } cases[] = {{1, 40}, {7, 40},  {13, 40}, {2, 20},  {8, 20},
                 {9, 35}, {10, 35}, {11, 48}, {12, 48}, {256, 48}};
    for (const Case& c : cases) {
        clear();
        page().mode = c.mode;
        circle(320, 240, 48);
        EXPECT_EQ(extent(320, 240), std::pair(48, c.ey)) << c.mode;
    }
}

TEST_F(CircleTest, ClipsToTheViewOnAllSides) {
    const double centres[][2] = {{60, 140}, {340, 140}, {200, 40}, {200, 240}, {90, 70}};
    for (const auto& c : centres) {
        set_view(0, 0, 639, 479);
        clear();
        circle(c[0], c[1], 60);
        const Pixels whole = lit(page());
        set_view(100, 80, 300, 200);
        clear();
        circle(c[0], c[1], 60);
        const Pixels clipped = lit(page());
        EXPECT_FALSE(clipped.empty()) << c[0] << "," << c[1];
        EXPECT_EQ(clipped, restricted(whole, 100, 80, 300, 200)) << c[0] << "," << c[1];
    }
}

TEST_F(CircleTest, CircleOutsideTheViewDrawsNothingButMovesTheCursor) {
    page().draw_color = 4;
    circle(-100, 100, 50);
    circle(100, 600, 100.4);
    EXPECT_TRUE(lit(page()).empty());
    EXPECT_EQ(page().draw_color, 4u);
    EXPECT_EQ(page().last_x, 100.0f);
    EXPECT_EQ(page().last_y, 600.0f);
}

TEST_F(CircleTest, CursorColourAndRelativeCentre) {
    draw_circle(rt, 320, 240, 10, 3, 0, 0, 0, kCircleColor);
    EXPECT_EQ(page().last_x, 320.0f);
    EXPECT_EQ(page().last_y, 240.0f);
    EXPECT_EQ(page().draw_color, 3u);
    EXPECT_EQ(pixel(330, 240), 3);

    page().last_x = 100;
    page().last_y = 100;
    draw_circle(rt, 5, -5, 3, 18, 0, 0, 0, kCircleRelative | kCircleColor);
    EXPECT_EQ(page().last_x, 105.0f);
    EXPECT_EQ(page().last_y, 95.0f);
    EXPECT_EQ(pixel(108, 95), 2);  // colour 18 stores 2
    EXPECT_EQ(page().draw_color, 18u);

    draw_circle(rt, 50, 50, 3, 0, 0, 0, 0, 0);  // no colour: the foreground
    EXPECT_EQ(pixel(53, 50), 15);
}

TEST_F(CircleTest, PendingErrorAndTextPage) {
    raise_error(rt, 6);
    circle(320, 240, 10);
    EXPECT_TRUE(lit(page()).empty());
    EXPECT_EQ(rt.errors.pending_error.load(), 6);

    renew_runtime();
    create_text_mode_page(rt);
    const float x = rt.pages.write_page->last_x;
    circle(10, 10, 3);
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
    EXPECT_EQ(rt.pages.write_page->last_x, x);
}

// Centres, radii that are no finite number, and centres the cursor cannot hold: nothing is
// drawn and the cursor stays. Finite radii beyond 2^31 pixels are not supported: nothing is
// drawn, the cursor moves.
TEST_F(CircleTest, NonFiniteAndUnsupportedInput) {
    const double cases[][3] = {{kNaN, 100, 10},  {100, kInf, 10},  {100, 100, kNaN},
                               {100, 100, kInf}, {1e300, 100, 10}, {100, -1e39, 10}};
    for (const auto& c : cases) {
        page().last_x = 1;
        page().last_y = 2;
        circle(c[0], c[1], c[2]);
        EXPECT_TRUE(lit(page()).empty());
        EXPECT_EQ(page().last_x, 1.0f);
        EXPECT_EQ(page().last_y, 2.0f);
    }
    page().draw_color = 4;
    for (double r : {3e9, -3e9, 1e300, 1.7e308}) {
        circle(300, 200, r);
        EXPECT_TRUE(lit(page()).empty()) << r;
        EXPECT_EQ(page().last_x, 300.0f);
        EXPECT_EQ(page().draw_color, 4u);
    }
    EXPECT_FALSE(error_pending(rt));
}

// Huge circles are walked only near the view: they finish at once and still draw the outline
// where it crosses the page.
TEST_F(CircleTest, HugeRadiusCrossingTheView) {
    circle(320, 240 + 1e9, 1e9);  // the top of the circle along row 240
    Pixels row;
    for (int x = 0; x < 640; ++x) row.insert({x, 240});
    EXPECT_EQ(lit(page()), row);

    clear();
    circle(320, 240 + 2e9, -2e9);
    EXPECT_EQ(lit(page()), row);

    clear();
    circle(320 - 1e9, 100, 1e9);  // the rightmost point at column 320
    Pixels column;
    for (int y = 0; y < 480; ++y) column.insert({320, y});
    EXPECT_EQ(lit(page()), column);

    clear();
    circle(320, 240, 1e9);  // the page lies inside the circle
    EXPECT_TRUE(lit(page()).empty());

    // The arc test still applies: only the upper-right quarter, right of the top point.
    clear();
    arc(320, 240 + 1e9, 1e9, 0, kPi / 2);
    EXPECT_TRUE(is_arc(lit(page()), row, {319, 0, 639, 479, 322, 0, 639, 479}, {}));
}

TEST_F(CircleTest, HugeCirclesAtAnAngleStayOnTheIdealCircle) {
    for (double r : {7e5, 3e7, 1e9, 2.1e9}) {
        clear();
        // Centre down-left at 45 degrees: the arc passes through (320, 240) diagonally.
        const double cx = std::round(320 - r * std::sqrt(0.5));
        const double cy = std::round(240 + r * std::sqrt(0.5));
        circle(cx, cy, r);
        const Pixels p = lit(page());
        EXPECT_FALSE(has_full_block(p)) << r;
        for (auto [x, y] : p) {
            const long double dx = x - cx, dy = y - cy;
            const long double dist = std::sqrt(dx * dx + dy * dy);
            EXPECT_LE(std::fabs(static_cast<double>(dist - r)), 1.0) << r << ": " << x << "," << y;
        }
        for (int y = 0; y < 480; ++y) {
            bool any = false;
            for (int x = 0; x < 640 && !any; ++x) any = p.count({x, y});
            EXPECT_TRUE(any) << r << " row " << y;
        }
    }
    // A very flat ellipse with a huge radius ends at (420, 240).
    clear();
    ellipse(420 - 1e9, 240, 1e9, 1e-9);
    const Pixels flat = lit(page());
    EXPECT_TRUE(flat.count({420, 240}));
    for (auto [x, y] : flat) {
        EXPECT_LE(x, 420);
        EXPECT_LE(std::abs(y - 240), 1);
    }
}

}  // namespace
}  // namespace ulm
