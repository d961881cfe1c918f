// Region fill: borders, pass-through colours, the view, the cursor, large frontiers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "draw/draw.h"
#include "draw_test.h"
#include "runtime/graphics.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::RuntimeTest;

constexpr std::uint32_t kFillAt = kPaintFill;                     // absolute seed, fill colour
constexpr std::uint32_t kFillHere = kPaintRelative | kPaintFill;  // seed at the cursor

class FillTest : public testing::DrawTest {
  protected:
    void set(int x, int y, std::uint8_t v) { page().pixels[y * 640 + x] = v; }
    void outline_square(int x1, int y1, int x2, int y2, std::uint8_t v) {
        for (int x = x1; x <= x2; ++x) set(x, y1, v), set(x, y2, v);
        for (int y = y1; y <= y2; ++y) set(x1, y, v), set(x2, y, v);
    }
    std::size_t count(std::uint8_t v) {
        return std::count(page().pixels, page().pixels + 640 * 480, v);
    }
};

// The clock's disks: a circle, then a fill at its centre in the same colour. Every pixel
// between the outline's leftmost and rightmost pixel of a row is filled, nothing else changes.
TEST_F(FillTest, DiskOfTheClock) {
    struct Disk {
        double x, y, r;
        std::int32_t color;
    } disks[] = {{100, 100, 4, 14}, {200.4f, 150.7f, 6, 15}, {320, 240, 10, 3}};
    for (const Disk& d : disks) {
        std::fill(page().pixels, page().pixels + 640 * 480, 0);
        draw_circle(rt, d.x, d.y, d.r, d.color, 0, 0, 0, kCircleColor);
        const std::vector<std::uint8_t> outline = testing::page_bytes(page());
        paint_region(rt, 0, 0, d.color, 0, nullptr, kFillHere);
        EXPECT_EQ(page().draw_color, static_cast<std::uint32_t>(d.color));
        for (int y = 0; y < 480; ++y) {
            int left = 640, right = -1;
            for (int x = 0; x < 640; ++x) {
                if (outline[y * 640 + x]) left = std::min(left, x), right = std::max(right, x);
            }
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= left && x <= right;
                EXPECT_EQ(pixel(x, y), inside ? d.color : 0) << d.r << ": " << x << "," << y;
            }
        }
    }
}

TEST_F(FillTest, SeedOnTheBorderColourChangesNothing) {
    set(50, 50, 9);
    const auto before = testing::page_bytes(page());
    paint_region(rt, 50, 50, 2, 9, nullptr, kFillAt | kPaintBorder);
    EXPECT_TRUE(testing::pages_equal(before, page(), "seed_on_border"));
    EXPECT_EQ(page().draw_color, 2u);
    EXPECT_EQ(page().last_x, 50.0f);
    EXPECT_EQ(page().last_y, 50.0f);
}

TEST_F(FillTest, OtherColoursArePaintedAndPassedThrough) {
    outline_square(10, 10, 40, 30, 15);
    for (int x = 11; x < 40; x += 3) {
        for (int y = 11; y < 30; ++y) set(x, y, 7);  // walls of 7 from top to bottom
    }
    for (int y = 12; y < 30; y += 4) {
        for (int x = 11; x < 40; ++x) set(x, y, 3);  // and rows of the fill colour
    }
    paint_region(rt, 12, 11, 3, 15, nullptr, kFillAt | kPaintBorder);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool border = (x == 10 || x == 40) ? (y >= 10 && y <= 30)
                                                     : (x > 10 && x < 40 && (y == 10 || y == 30));
            const bool inside = x > 10 && x < 40 && y > 10 && y < 30;
            EXPECT_EQ(pixel(x, y), border ? 15 : inside ? 3 : 0) << x << "," << y;
        }
    }
}

TEST_F(FillTest, EmptyPageFillsTheWholeView) {
    paint_region(rt, 5, 5, 6, 0, nullptr, kFillAt);
    EXPECT_EQ(count(6), 640u * 480u);

    std::fill(page().pixels, page().pixels + 640 * 480, 0);
    set_view(100, 80, 300, 200);
    paint_region(rt, 250, 150, 6, 0, nullptr, kFillAt);
    EXPECT_EQ(count(6), 201u * 121u);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool in_view = x >= 100 && x <= 300 && y >= 80 && y <= 200;
            ASSERT_EQ(pixel(x, y), in_view ? 6 : 0) << x << "," << y;
        }
    }
}

TEST_F(FillTest, DiagonalGapsHold) {
    // A diamond of single pixels touching only at their corners.
    for (int i = -20; i <= 20; ++i) {
        const int w = 20 - std::abs(i);
        set(200 + w, 200 + i, 5);
        set(200 - w, 200 + i, 5);
    }
    paint_region(rt, 200, 200, 6, 5, nullptr, kFillAt | kPaintBorder);
    for (int y = 170; y <= 230; ++y) {
        for (int x = 170; x <= 230; ++x) {
            const int d = std::abs(x - 200) + std::abs(y - 200);
            EXPECT_EQ(pixel(x, y), d < 20 ? 6 : d == 20 ? 5 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(count(6), 761u);  // 2 * 20^2 - 2 * 20 + 1
}

TEST_F(FillTest, ColourNineteenFillsThreeAndStopsAtThree) {
    outline_square(20, 20, 30, 30, 3);
    paint_region(rt, 25, 25, 19, 0, nullptr, kFillAt);
    EXPECT_EQ(page().draw_color, 3u);
    EXPECT_EQ(count(3), 11u * 11u);
    EXPECT_EQ(count(0), 640u * 480u - 121u);
    // A border above 15 is reduced the same way.
    outline_square(40, 40, 50, 50, 2);
    paint_region(rt, 45, 45, 4, 18, nullptr, kFillAt | kPaintBorder);
    EXPECT_EQ(count(4), 9u * 9u);
}

TEST_F(FillTest, SeedFollowsTheCursorOrMovesIt) {
    outline_square(100, 100, 110, 110, 1);
    page().last_x = 103;
    page().last_y = 104;
    paint_region(rt, 2, 1.4f, 8, 1, nullptr, kFillHere | kPaintBorder);
    EXPECT_EQ(page().last_x, 105.0f);
    EXPECT_EQ(page().last_y, 105.4f);
    EXPECT_EQ(pixel(105, 105), 8);
    EXPECT_EQ(count(8), 81u);

    // Without a fill colour the foreground is used.
    outline_square(200, 100, 210, 110, 15);
    paint_region(rt, 205, 105, 0, 0, nullptr, 0);
    EXPECT_EQ(pixel(201, 101), 15);
    EXPECT_EQ(page().last_x, 205.0f);
}

TEST_F(FillTest, SeedOutsideTheViewDrawsNothingButMovesTheCursor) {
    set_view(100, 80, 300, 200);
    paint_region(rt, 50, 50, 6, 0, nullptr, kFillAt);
    paint_region(rt, 1e9f, 1e9f, 6, 0, nullptr, kFillAt);
    paint_region(rt, -3e30f, 150, 6, 0, nullptr, kFillAt);
    EXPECT_EQ(count(0), 640u * 480u);
    EXPECT_EQ(page().last_x, -3e30f);
    EXPECT_EQ(page().draw_color, 6u);
}

TEST_F(FillTest, NonFiniteSeedDoesNothingAtAll) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float b : bad) {
        paint_region(rt, b, 10, 6, 0, nullptr, kFillAt);
        paint_region(rt, 10, -b, 6, 0, nullptr, kFillAt);
    }
    page().last_x = 3e38f;
    paint_region(rt, 3e38f, 0, 6, 0, nullptr, kFillHere);  // the sum overflows
    EXPECT_EQ(count(0), 640u * 480u);
    EXPECT_EQ(page().last_x, 3e38f);
    EXPECT_EQ(page().last_y, 240.0f);
    EXPECT_EQ(page().draw_color, 15u);
    EXPECT_FALSE(error_pending(rt));
}

TEST_F(FillTest, BackgroundStringTextPageAndPendingError) {
    const RtString tile = "x";
    paint_region(rt, 10, 10, 6, 0, &tile, kFillAt | kPaintBackground);
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
    EXPECT_EQ(page().last_x, 320.0f);
    paint_region(rt, 10, 10, 6, 0, nullptr, kFillAt);  // the error is still pending
    EXPECT_EQ(count(0), 640u * 480u);
    EXPECT_EQ(page().last_x, 320.0f);

    renew_runtime();
    create_text_mode_page(rt);
    const std::vector<std::uint8_t> before = rt.pages.write_page->owned_pixels;
    paint_region(rt, 1, 1, 6, 0, nullptr, kFillAt);
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
    EXPECT_EQ(rt.pages.write_page->owned_pixels, before);
}

// The visited map must be all zero again after every fill, or the next one would stop early.
TEST_F(FillTest, ConsecutiveFillsEachCoverTheRegion) {
    outline_square(300, 200, 400, 300, 1);
    for (std::uint8_t c : {2, 4, 2, 6}) {
        paint_region(rt, 350, 250, c, 1, nullptr, kFillAt | kPaintBorder);
        EXPECT_EQ(count(c), 99u * 99u) << int(c);
    }
    paint_region(rt, 0, 0, 7, 1, nullptr, kFillAt | kPaintBorder);  // the outside
    EXPECT_EQ(count(7), 640u * 480u - 101u * 101u);
}

// An H-tree of one-pixel corridors whose 16384 leaf cells of 5 x 5 pixels all lie at the same
// distance from the seed: three generations hold 81920 pixels each, more than the lists' first
// 65536 entries. The fill must still reach the whole connected region, and the runtime's
// storage, grown on this large page, must still serve the clock's page afterwards.
class LargeFrontierTest : public RuntimeTest {
  protected:
    static constexpr int kSide = 1023;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(kSide * kSide, 1);

    void open(int x, int y) { cells[y * kSide + x] = 0; }
    void htree(int x0, int y0, int w, int h) {
        const int cx = x0 + w / 2, cy = y0 + h / 2;
        if (w == 7 && h == 7) {
            for (int y = y0 + 1; y <= y0 + 5; ++y)
                for (int x = x0 + 1; x <= x0 + 5; ++x) open(x, y);
            return;
        }
        if (w >= h) {  // two halves left and right of the centre column
            const int half = w / 2, a = x0 + half / 2, b = cx + 1 + half / 2;
            for (int x = a; x <= b; ++x) open(x, cy);
            htree(x0, y0, half, h);
            htree(cx + 1, y0, half, h);
        } else {
            const int half = h / 2, a = y0 + half / 2, b = cy + 1 + half / 2;
            for (int y = a; y <= b; ++y) open(cx, y);
            htree(x0, y0, w, half);
            htree(x0, cy + 1, w, half);
        }
    }
    std::size_t widest_generation(int sx, int sy) const {
        std::vector<int> dist(cells.size(), -1);
        std::vector<int> layer{sy * kSide + sx}, next;
        dist[layer[0]] = 0;
        std::size_t widest = 1;
        while (!layer.empty()) {
            next.clear();
            for (int i : layer) {
                const int x = i % kSide, y = i / kSide;
                const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (auto [nx, ny] : around) {
                    if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
                    const int j = ny * kSide + nx;
                    if (cells[j] != 0 || dist[j] >= 0) continue;
                    dist[j] = dist[i] + 1;
                    next.push_back(j);
                }
            }
            widest = std::max(widest, next.size());
            std::swap(layer, next);
        }
        return widest;
    }
};

TEST_F(LargeFrontierTest, FrontierBeyondSixtyFiveThousandEntries) {
    htree(0, 0, kSide, kSide);
    ASSERT_EQ(cells[511 * kSide + 511], 0);
    ASSERT_GT(widest_generation(511, 511), 65536u);

    ScreenImage big;
    testing::init_graphics_page(big, kSide, kSide);
    std::copy(cells.begin(), cells.end(), big.pixels);

    ASSERT_EQ(paint_region(big, rt.draw, 511, 511, 2, 1, nullptr, kFillAt | kPaintBorder), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(big.pixels[i], cells[i] == 0 ? 2 : 1) << i % kSide << "," << i / kSide;
    }
    // Again, with the other colour: the grown lists and the larger map are clean.
    ASSERT_EQ(paint_region(big, rt.draw, 511, 511, 3, 1, nullptr, kFillAt | kPaintBorder), 0);
    EXPECT_EQ(std::count(big.pixels, big.pixels + cells.size(), 3),
              std::count(cells.begin(), cells.end(), 0));

    // And a mode-12 page after it.
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    paint_region(rt, 5, 5, 6, 0, nullptr, kFillAt);
    ScreenImage& p = *rt.pages.write_page;
    EXPECT_EQ(std::count(p.pixels, p.pixels + 640 * 480, 6), 640 * 480);
}

}  // namespace
}  // namespace ulm
