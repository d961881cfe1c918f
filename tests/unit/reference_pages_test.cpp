// The dial at a few known instants, as the program shows it after the epoch entry, pixel for
// pixel against pages under tests/data/reference/ that were looked at and checked by hand when
// they were recorded (what was checked stands beside each case). Unlike the hashes of the
// picture-identity test these pages are the clock's meaning: a hand in the wrong place or a
// missing eclipse line was ruled out by eye, not only recorded. A mismatch writes expected |
// actual | difference into $ULM_TEST_OUTPUT (or the temporary folder) and names it.
//
// Recorded again only for an intended change, and then checked by eye again:
//   ULM_REFERENCE_PAGES_OUT=$PWD/tests/data/reference build/tests/ulm_tests
//   --gtest_filter='ReferencePages*'
#include <cstdlib>
#include <string>

#include "clock/clock.h"
#include "clock/statements.h"
#include "page_diff.h"
#include "test_support.h"

namespace ulm {
namespace {

struct ReferenceCase {
    const char* name;
    float year, month, day;
    double hour;  // Greenwich, as typed into the epoch dialog
    EclipseKind kind;
};

// What was checked on each page. Angles run clockwise from 24 at the top; the solar hand turns
// once a day, 15 degrees an hour; the hand angles were worked out by hand from the day count
// and the rates in clock/clock.h. The hands are drawn first, so the dial's white spokes cross
// them; the solar disk (white) sits at radius 197, the lunar disk (yellow) at 180, and the
// draconic hand shows only as its four green limit diameters, dashed at the total-eclipse limit
// and solid at the partial one.
constexpr ReferenceCase kCases[] = {
    // The reference instant, day count 0. Solar and lunar hands at 146.25 degrees, 3.75
    // degrees short of 10; draconic at 133.25, so the diameters stand at 123.25 and 143.25
    // (dashed) and 117.75 and 148.75 (solid, one just past 08 towards 06, one just past the
    // hands): the moon is 13 degrees from the node, between the two limits, a partial solar
    // eclipse. Text: " 20. 3.2015", "  9:45", " éclipse solaire" on row 6, " partielle" on 7.
    {"solar-eclipse-2015-03-20-0945", 2015, 3, 20, 9.75, EclipseKind::SolarPartial},
    // The total lunar eclipse of 4 April 2015 at 04:00 (day count 14.76). Solar disk on the
    // 04 spoke (60 degrees), lunar disk on the 16 spoke opposite (240.06), draconic at 62.33:
    // solid diameters near 47 degrees (between 02 and 04) and 78 (just above 06), the moon 2.3
    // degrees from the far end, inside the total limit. Text: "  4. 4.2015", "  4: 0",
    // " éclipse lunaire", " totale".
    {"lunar-eclipse-2015-04-04-0400", 2015, 4, 4, 4, EclipseKind::LunarTotal},
    // Far in the past: 17 March of the year -3000 (3001 BC) at 16:00, day count -1831693.7.
    // Solar disk on the 16 spoke (240 degrees), the lunar disk just inside it on the same line
    // (240.46: a new moon), draconic at 67.41: the moon 6.95 degrees from the far end, inside
    // the dashed pair, a total solar eclipse. Text: the year too wide for four places behind a
    // '%' (" 17. 3.%-3000"), " 16: 0", " éclipse solaire", " totale".
    {"solar-eclipse-year-minus-3000-03-17-1600", -3000, 3, 17, 16, EclipseKind::SolarTotal},
    // No eclipse: 24 June 1500 at 06:00. Solar disk on the 06 spoke (90 degrees), lunar disk
    // just past 16 towards 18 (241.67), draconic at 295.63 (solid diameters near 280 and 311,
    // between 18 and 22): 152 degrees between the hands, so no status lines under the time.
    // Text: " 24. 6.1500", "  6: 0".
    {"no-eclipse-1500-06-24-0600", 1500, 6, 24, 6, EclipseKind::NoEclipse},
};

class ReferencePages : public testing::Mode12Test {};

TEST_F(ReferencePages, DialMatchesTheCheckedPages) {
    const char* const record_folder = std::getenv("ULM_REFERENCE_PAGES_OUT");
    for (const ReferenceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // As the program takes the epoch and draws the picture after the dialog.
        ClockState state;
        set_epoch(state, c.year, c.month, c.day, c.hour);
        day_count_from_epoch(state);
        clear_screen(rt, 0, 0, 0);
        compute_hands(state);
        date_from_day_count(state, DayNumberWidth::Single);
        draw_clock(rt, state);
        locate_at(rt, 6, 2);
        EXPECT_EQ(report_eclipses(rt, state), c.kind);

        const std::string file = std::string(c.name) + ".png";
        if (record_folder != nullptr) {
            std::string error;
            EXPECT_TRUE(write_page_png(page(), std::string(record_folder) + "/" + file, 1, error))
                << error;
            continue;
        }
        EXPECT_TRUE(testing::page_matches_png(
            page(), std::string(ULM_TEST_DATA_DIR) + "/reference/" + file, c.name));
    }
    if (record_folder != nullptr) GTEST_SKIP() << "recorded: look at the pages before committing";
}

}  // namespace
}  // namespace ulm
