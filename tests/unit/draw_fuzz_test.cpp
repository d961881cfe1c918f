// Thousands of random lines, boxes, circles, arcs and fills, with wild coordinates, colours and
// coordinate modes: nothing outside the view rectangle changes, no stored value exceeds 15, and
// (under the sanitizers) nothing is written outside the pixel buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "draw/draw.h"
#include "runtime/graphics.h"
#include "test_random.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::Mode12Test;

// Every `passed` bit of each figure, for random subsets of them (the fill's background string is
// chosen apart, rarely, since it only ever raises an error).
constexpr std::uint32_t kLineBits =
    kLineFirstPoint | kLineSecondRelative | kLineFirstRelative | kLineColor | kLineStyle;
constexpr std::uint32_t kCircleBits =
    kCircleRelative | kCircleColor | kCircleStart | kCircleEnd | kCircleAspect;
constexpr std::uint32_t kPaintBits = kPaintRelative | kPaintFill | kPaintBorder;

class Random : public testing::TestRandom {
  public:
    using TestRandom::TestRandom;

    // A coordinate: mostly on or near the page, sometimes far away or no number at all.
    double coordinate(double size) {
        switch (below(20)) {
            case 0:
                return uniform(-1e9, 1e9);
            case 1:
                return below(2) ? 3e9 : -3e9;
            case 2:
                return below(2) ? 1e30 : -1e30;
            case 3: {
                const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(), 0.5, -0.5};
                return odd[below(5)];
            }
            case 4:
                return uniform(-2 * size, 3 * size);
            default:
                return uniform(-20, size + 20);
        }
    }
    double radius() {
        switch (below(25)) {
            case 0:
                return uniform(1e6, 2.1e9);
            case 1:
                return below(2) ? 3e9 : 1e300;
            case 2:
                return std::numeric_limits<double>::quiet_NaN();
            case 3:
                return -uniform(0, 300);
            case 4:
                return uniform(300, 5000);
            default:
                return uniform(0, 300);
        }
    }
    double angle() {
        if (chance(5)) return uniform(-10, 10);  // some beyond 2 pi: error 5
        return uniform(-6.283185307179586, 6.283185307179586);
    }
    std::int32_t color() { return chance(70) ? below(16) : static_cast<std::int32_t>(bits()); }
};

class DrawFuzzTest : public Mode12Test {
  protected:
    struct View {
        int x1, y1, x2, y2;
    };

    // Compares the page with `before` outside the view, and checks the values inside it (the
    // values outside are those of `before`, all below 16).
    ::testing::AssertionResult intact(const std::vector<std::uint8_t>& before, const View& v) {
        const std::uint8_t* p = page().pixels;
        const int x1 = std::clamp(v.x1, 0, 640), x2 = std::clamp(v.x2 + 1, 0, 640);
        for (int y = 0; y < 480; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * 640;
            const bool in_rows = y >= v.y1 && y <= v.y2;
            const int from = in_rows ? x1 : 0, to = in_rows ? x2 : 0;
            if (std::memcmp(p + row, before.data() + row, from) != 0 ||
                std::memcmp(p + row + to, before.data() + row + to, 640 - to) != 0) {
                return ::testing::AssertionFailure() << "row " << y << " changed outside the view";
            }
            for (int x = from; x < to; ++x) {
                if (p[row + x] > 15) {
                    return ::testing::AssertionFailure()
                           << "value " << int(p[row + x]) << " at " << x << "," << y;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    void one_operation(Random& rnd) {
        ScreenImage& p = page();
        switch (rnd.below(3)) {
            case 0: {
                const std::uint32_t passed = rnd.bits() & kLineBits;
                draw_line(rt, static_cast<float>(rnd.coordinate(640)),
                          static_cast<float>(rnd.coordinate(480)),
                          static_cast<float>(rnd.coordinate(640)),
                          static_cast<float>(rnd.coordinate(480)), rnd.color(),
                          rnd.chance(90) ? rnd.below(3) : rnd.below(7) - 2,
                          static_cast<std::int32_t>(rnd.bits()), passed);
                break;
            }
            case 1: {
                double aspect = rnd.uniform(-2, 3);
                if (rnd.chance(10)) aspect = rnd.chance(50) ? 1e-6 : 1e6;
                draw_circle(rt, rnd.coordinate(640), rnd.coordinate(480), rnd.radius(), rnd.color(),
                            rnd.angle(), rnd.angle(), aspect, rnd.bits() & kCircleBits);
                break;
            }
            default: {
                std::uint32_t passed = rnd.bits() & kPaintBits;
                if (rnd.chance(3)) passed |= kPaintBackground;
                paint_region(rt, static_cast<float>(rnd.coordinate(640)),
                             static_cast<float>(rnd.coordinate(480)), rnd.color(), rnd.color(),
                             nullptr, passed);
                break;
            }
        }
        // Start every operation afresh, as the next statement would after the error dialog.
        rt.errors.pending_error.store(0);
        rt.life.pending_event.store(0);
        // Keep the cursor finite and near the page so that relative arguments stay useful.
        if (!(std::fabs(p.last_x) < 5000) || !(std::fabs(p.last_y) < 5000)) {
            p.last_x = static_cast<float>(rnd.uniform(0, 640));
            p.last_y = static_cast<float>(rnd.uniform(0, 480));
        }
    }
};

TEST_F(DrawFuzzTest, NothingOutsideTheViewChangesAndValuesStayBelowSixteen) {
    Random rnd(20240601);
    const View views[] = {{37, 29, 601, 451},
                          {0, 0, 639, 479},
                          {300, 200, 300, 200},
                          {-50, 100, 700, 130},
                          {500, 400, 5000, 5000}};
    int operations = 0;
    for (const View& v : views) {
        for (int mode = 0; mode < 3; ++mode) {
            ScreenImage& p = page();
            for (int i = 0; i < 640 * 480; ++i)
                p.pixels[i] = static_cast<std::uint8_t>(rnd.below(16));
            p.view_x1 = v.x1;
            p.view_y1 = v.y1;
            p.view_x2 = v.x2;
            p.view_y2 = v.y2;
            p.coord_mode = static_cast<CoordMode>(mode);
            p.view_offset_x = rnd.below(41) - 20;
            p.view_offset_y = rnd.below(41) - 20;
            p.scale_x = static_cast<float>(rnd.uniform(-3, 3));
            p.scale_y = static_cast<float>(rnd.uniform(-3, 3));
            p.scale_offset_x = static_cast<float>(rnd.uniform(-100, 700));
            p.scale_offset_y = static_cast<float>(rnd.uniform(-100, 500));
            const std::vector<std::uint8_t> before = testing::page_bytes(p);
            for (int i = 0; i < 400; ++i, ++operations) {
                one_operation(rnd);
                ASSERT_TRUE(intact(before, v)) << "operation " << operations;
            }
        }
    }
    EXPECT_EQ(operations, 6000);
}

}  // namespace
}  // namespace ulm
