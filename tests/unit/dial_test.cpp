// The dial picture: ring points, texts on the grid, hands, disks, hub and the draconic lines.
#include <algorithm>
#include <cmath>

#include "clock/clock.h"
#include "page_text.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::page_row;
using testing::page_text;

class DialTest : public testing::Mode12Test {
  protected:
    // The picture of an instant, as the program shows it after the epoch entry.
    ClockState show(double day_count) {
        ClockState state;
        state.day_count = day_count;
        compute_hands(state);
        date_from_day_count(state, DayNumberWidth::Single);
        time_from_day_count(state);
        clear_screen(rt, 0, 0, 0);
        draw_clock(rt, state);
        return state;
    }
    // A point at `radius` on the hand at `angle` degrees clockwise from the top.
    std::uint8_t at(double angle, double radius) {
        const double rad = 3.1415926535 * (90 - angle) / 180;
        const int x = static_cast<int>(std::lround(320 + radius * std::cos(rad)));
        const int y = static_cast<int>(std::lround(240 - radius * std::sin(rad)));
        return pixel(x, y);
    }
    // Whether `colour` lies within one pixel of that point (a line is one pixel thin and its
    // pixels need not fall on the rounded point).
    bool near(double angle, double radius, std::uint8_t colour) {
        const double rad = 3.1415926535 * (90 - angle) / 180;
        const int x = static_cast<int>(std::lround(320 + radius * std::cos(rad)));
        const int y = static_cast<int>(std::lround(240 - radius * std::sin(rad)));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (pixel(x + dx, y + dy) == colour) return true;
            }
        }
        return false;
    }
};

TEST(DialPoints, MatchTheRingTable) {
    const int xs[12] = {530, 502, 425, 320, 215, 138, 110, 138, 215, 320, 425, 502};
    const int ys[12] = {240, 135, 58, 30, 58, 135, 240, 345, 422, 450, 422, 345};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(dial_point(i).x, xs[i]) << i;
        EXPECT_EQ(dial_point(i).y, ys[i]) << i;
    }
}

TEST_F(DialTest, ReferenceInstantShowsDateTimeLabelsAndPartialSolarEclipse) {
    const ClockState state = show(0);
    EXPECT_EQ(page_text(page(), 2, 2, 27), std::string(kAttribution));
    EXPECT_EQ(page_text(page(), 3, 1, 11), " 20. 3.2015");
    EXPECT_EQ(page_text(page(), 4, 1, 6), "  9:45");
    // The hour labels stand at the rows and columns of the ring table.
    struct Label {
        const char* text;
        int row, col;
    };
    for (Label l :
         {Label{"24", 2, 40}, Label{"02", 4, 53}, Label{"04", 9, 63}, Label{"06", 15, 66},
          Label{"08", 22, 63}, Label{"10", 27, 53}, Label{"12", 28, 40}, Label{"14", 27, 27},
          Label{"16", 22, 17}, Label{"18", 15, 14}, Label{"20", 9, 17}, Label{"22", 4, 27}}) {
        EXPECT_EQ(page_text(page(), l.row, l.col, 2), l.text) << l.text;
    }
    EXPECT_EQ(page().cursor_row, 5);
    EXPECT_EQ(page().cursor_col, 1);
    EXPECT_EQ(page().fg_color, 15u);

    locate(rt, 6, 2, 0, 0, 0, kLocateRow | kLocateColumn);
    EXPECT_EQ(report_eclipses(rt, state), EclipseKind::SolarPartial);
    EXPECT_EQ(page_text(page(), 6, 2, 16), std::string(" éclipse solaire"_cp437));
    EXPECT_EQ(page_text(page(), 7, 1, 10), " partielle");
}

TEST_F(DialTest, HandsDisksHubAndLimitLinesHaveTheirColours) {
    show(0);                             // solar and lunar hands at 146.25, draconic at 133.25
    EXPECT_EQ(at(146.25, 100), 14);      // the lunar line lies over the solar one
    EXPECT_TRUE(near(146.25, 188, 15));  // the solar line goes on beyond the lunar disk
    EXPECT_EQ(at(146.25, 197), 15);      // solar disk
    EXPECT_EQ(at(146.25, 180), 14);      // lunar disk, painted over the solar line
    EXPECT_EQ(pixel(320, 240), 10);      // the draconic diameters cross the hub's centre
    EXPECT_EQ(pixel(327, 240), 3);       // hub
    EXPECT_EQ(pixel(313, 240), 3);
    EXPECT_EQ(pixel(330, 240), 3);   // the hub's outline
    EXPECT_EQ(pixel(331, 240), 15);  // a spoke leaves the hub
    // The solid limit lines either side of the draconic hand, to radius 190.
    EXPECT_EQ(at(133.25 + kSolarPartialLimitDegrees, 150), 10);
    EXPECT_EQ(at(133.25 - kSolarPartialLimitDegrees, 150), 10);
    EXPECT_EQ(at(133.25 + kSolarPartialLimitDegrees + 180, 150), 10);
    // The dashed pair: some pixels lit, others left as they were.
    int lit = 0;
    for (int r = 20; r <= 160; ++r) lit += at(133.25 + kSolarTotalLimitDegrees, r) == 10;
    EXPECT_GT(lit, 20);
    EXPECT_LT(lit, 110);
    // The ring: white half-way between the hour labels, whose cells cover it near the labels.
    for (int deg = 15; deg < 360; deg += 30) EXPECT_TRUE(near(deg, 210, 15)) << deg;
}

TEST_F(DialTest, DateAndTimeFormats) {
    struct Case {
        float day, month, year;
        double fraction;
        const char* date;
        const char* time;
    };
    for (Case c : {Case{5, 3, 500, 13.0 / 24, "  5. 3. 500", " 13: 0"},
                   Case{1, 12, -500, 1.0, "  1.12.-500", " 24: 0"},
                   Case{31, 1, -1000, (12 + 5.0 / 60) / 24, " 31. 1.%-1000", " 12: 5"},
                   Case{1, 1, 10000, (12 - 0.1 / 3600) / 24, "  1. 1.%10000", " 12: 0"}}) {
        clear_screen(rt, 0, 0, 0);
        draw_dial(rt, c.day, c.month, c.year, c.fraction, 15);
        EXPECT_EQ(page_text(page(), 3, 1, 13).substr(0, std::string(c.date).size()), c.date);
        EXPECT_EQ(page_text(page(), 4, 1, 6), c.time) << c.date;
    }
}

TEST_F(DialTest, PictureAtThirteenHoursPutsTheSolarHandBetween12And14) {
    ClockState state;
    set_epoch(state, 2026, 3, 18, 13);
    day_count_from_epoch(state);
    compute_hands(state);
    EXPECT_NEAR(state.sun_angle, 195, 1e-6);
    clear_screen(rt, 0, 0, 0);
    draw_clock(rt, state);
    EXPECT_EQ(at(195, 120), 15);
}

// Far beyond the calendar no hand angle can be computed: the hands leave nothing on the page
// (neither disk nor fill), and the dial and its texts are drawn as at any other epoch.
TEST_F(DialTest, HandsThatCannotBeComputedDrawNothing) {
    for (float year : {1e20f, -1e20f}) {
        SCOPED_TRACE(year);
        ClockState state;
        set_epoch(state, year, 1, 1, 13);
        day_count_from_epoch(state);
        compute_hands(state);
        ASSERT_TRUE(std::isnan(state.sun_angle));
        ASSERT_TRUE(std::isnan(state.moon_angle));
        clear_screen(rt, 0, 0, 0);
        draw_clock(rt, state);
        const std::vector<std::uint8_t> bytes = testing::page_bytes(page());
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 14), 0);  // no lunar hand or disk
        // Mostly black: the ring, spokes, hub and texts, nothing flooded.
        EXPECT_GT(std::count(bytes.begin(), bytes.end(), 0),
                  static_cast<long>(bytes.size() * 9 / 10));
        EXPECT_EQ(page_text(page(), 2, 2, 27), std::string(kAttribution));
        EXPECT_EQ(page_text(page(), 3, 1, 7), "  1. 1.");
        EXPECT_EQ(page_text(page(), 2, 40, 2), "24");
        EXPECT_EQ(page_text(page(), 28, 40, 2), "12");
        EXPECT_EQ(pixel(327, 240), 3);   // hub
        EXPECT_TRUE(near(15, 210, 15));  // ring
    }
}

}  // namespace
}  // namespace ulm
