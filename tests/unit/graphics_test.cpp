// The drawing statements and the core beneath them: the core draws on the page it is given and
// nowhere else; a statement is the core applied to the write page, raising what it returns.
#include <cstdint>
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

constexpr std::uint32_t kSolid = kLineFirstPoint | kLineColor;

class GraphicsTest : public testing::DrawTest {};

std::uint8_t pixel_of(const ScreenImage& p, int x, int y) {
    return p.pixels[y * p.width + x];
}

TEST_F(GraphicsTest, CoreDrawsOnTheGivenPageAndLeavesTheWritePageAlone) {
    ScreenImage other;
    testing::init_graphics_page(other, 64, 48);
    const std::vector<std::uint8_t> before = testing::page_bytes(page());

    EXPECT_EQ(draw_line(other, 2, 3, 40, 3, 9, kLine, 0, kSolid), 0);
    EXPECT_EQ(draw_circle(other, rt.draw, 20, 24, 8, 10, 0, 0, 1, kCircleColor | kCircleAspect), 0);
    EXPECT_EQ(paint_region(other, rt.draw, 0, 0, 10, 0, nullptr, kPaintRelative | kPaintFill), 0);
    draw_clipped_line(other, 0, 47, 63, 47, 11);
    set_pixel_clipped(other, 63, 0, 12);
    put_pixel(other, 0, 0, 13);

    const struct {
        int x, y;
        std::uint8_t value;
    } expected[] = {{2, 3, 9},    {40, 3, 9},  {28, 24, 10}, {20, 24, 10}, {0, 47, 11},
                    {63, 47, 11}, {63, 0, 12}, {0, 0, 13},   {1, 1, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(pixel_of(other, e.x, e.y), e.value) << e.x << "," << e.y;
    }
    EXPECT_EQ(other.last_x, 20.0f);
    EXPECT_EQ(other.last_y, 24.0f);
    EXPECT_EQ(other.draw_color, 10u);

    EXPECT_TRUE(testing::pages_equal(before, page(), "write_page_untouched"));
    EXPECT_EQ(page().last_x, 320.0f);
    EXPECT_EQ(page().last_y, 240.0f);
    EXPECT_EQ(page().draw_color, 15u);
    EXPECT_FALSE(error_pending(rt));

    // The conversion follows the page it is given, too.
    other.coord_mode = CoordMode::Window;
    other.scale_x = 2;
    EXPECT_EQ(to_pixel_x(other, 10.0f), 20);
    EXPECT_EQ(to_pixel_x(rt, 10.0f), 10);
}

// Each figure once through the core (on the write page, with the runtime's DrawState) and once
// as the statement, each on a fresh runtime: the core raises nothing and returns the error, the
// statement raises that error and leaves the page and cursor exactly as the core did.
TEST_F(GraphicsTest, StatementRaisesWhatTheCoreReturns) {
    using Core = std::int32_t (*)(ScreenImage&, DrawState&);
    using Statement = void (*)(Runtime&);
    struct Figure {
        Core core;
        Statement statement;
    };
    const Figure line = {[](ScreenImage& p, DrawState&) {
                             return draw_line(p, 10, 10, 50, 30, 9, kLine, 0, kSolid);
                         },
                         [](Runtime& rt) { draw_line(rt, 10, 10, 50, 30, 9, kLine, 0, kSolid); }};
    const Figure full_circle = {
        [](ScreenImage& p, DrawState& s) {
            return draw_circle(p, s, 100, 100, 20, 9, 0, 0, 0, kCircleColor);
        },
        [](Runtime& rt) { draw_circle(rt, 100, 100, 20, 9, 0, 0, 0, kCircleColor); }};
    const Figure arc_beyond_two_pi = {
        [](ScreenImage& p, DrawState& s) {
            return draw_circle(p, s, 100, 100, 20, 9, 0, 7, 0, kCircleColor | kCircleEnd);
        },
        [](Runtime& rt) { draw_circle(rt, 100, 100, 20, 9, 0, 7, 0, kCircleColor | kCircleEnd); }};
    static const RtString tile = "x";
    const Figure fill = {[](ScreenImage& p, DrawState& s) {
                             return paint_region(p, s, 5, 5, 6, 0, nullptr, kPaintFill);
                         },
                         [](Runtime& rt) { paint_region(rt, 5, 5, 6, 0, nullptr, kPaintFill); }};
    const Figure fill_with_tile = {
        [](ScreenImage& p, DrawState& s) {
            return paint_region(p, s, 5, 5, 6, 0, &tile, kPaintFill | kPaintBackground);
        },
        [](Runtime& rt) { paint_region(rt, 5, 5, 6, 0, &tile, kPaintFill | kPaintBackground); }};

    const struct {
        const char* name;
        bool text_page;
        Figure figure;
        std::int32_t error;
    } cases[] = {
        {"line", false, line, 0},
        {"line on a text page", true, line, 5},
        {"full circle", false, full_circle, 0},
        {"circle on a text page", true, full_circle, 5},
        {"arc beyond 2 pi", false, arc_beyond_two_pi, 5},
        {"fill", false, fill, 0},
        {"fill with a background string", false, fill_with_tile, 5},
    };
    auto fresh_page = [&](bool text_page) -> ScreenImage& {
        renew_runtime();
        if (text_page) {
            create_text_mode_page(rt);
        } else {
            screen_mode(rt, 12, 0, 0, 0, 0, 1);
        }
        return *rt.pages.write_page;
    };
    for (const auto& c : cases) {
        ScreenImage& by_core = fresh_page(c.text_page);
        EXPECT_EQ(c.figure.core(by_core, rt.draw), c.error) << c.name;
        EXPECT_FALSE(error_pending(rt)) << c.name;
        const std::vector<std::uint8_t> core_pixels = by_core.owned_pixels;
        const float core_x = by_core.last_x, core_y = by_core.last_y;
        const std::uint32_t core_color = by_core.draw_color;

        ScreenImage& by_statement = fresh_page(c.text_page);
        c.figure.statement(rt);
        EXPECT_EQ(rt.errors.pending_error.load(), c.error) << c.name;
        EXPECT_EQ(by_statement.owned_pixels, core_pixels) << c.name;
        EXPECT_EQ(by_statement.last_x, core_x) << c.name;
        EXPECT_EQ(by_statement.last_y, core_y) << c.name;
        EXPECT_EQ(by_statement.draw_color, core_color) << c.name;
    }
}

// Before any page exists (a fresh runtime) the statements do nothing and raise nothing; a
// conversion treats the value as a plain page would.
TEST_F(RuntimeTest, DrawingWithoutAPageDoesNothing) {
    ASSERT_EQ(rt.pages.write_page, nullptr);
    draw_line(rt, 0, 0, 10, 10, 9, kLine, 0, kSolid);
    draw_circle(rt, 10, 10, 5, 9, 0, 0, 0, kCircleColor);
    paint_region(rt, 5, 5, 6, 0, nullptr, kPaintFill);
    draw_clipped_line(rt, 0, 0, 10, 10, 9);
    set_pixel_clipped(rt, 1, 1, 9);
    put_pixel(rt, 1, 1, 9);
    EXPECT_FALSE(error_pending(rt));
    EXPECT_EQ(to_pixel_x(rt, 10.5f), 10);
    EXPECT_EQ(to_pixel_y(rt, -3e9f), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace ulm
