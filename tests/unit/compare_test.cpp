// The clock beside the real sky: absolute time, the reference table, the matching of clock
// events with real eclipses, the summary, the plot and the command's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/compare.h"
#include "cli/zone.h"
#include "png_read.h"
#include "test_support.h"

namespace ulm::cli {
namespace {

// ---------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------

TEST(CompareTimeTest, DayCountZeroIsTheReferenceInstant) {
    ClockState s;
    set_epoch(s, 2015, 3, 20, 9.75);
    day_count_from_epoch(s);
    EXPECT_EQ(s.day_count, 0.0);
    EXPECT_EQ(julian_day_of(s.day_count), 2457101.90625);
    EXPECT_EQ(date_text_of_julian_day(julian_day_of(s.day_count)), "2015-03-20 09:45");

    // Noon of 1 January 2000 is JD 2451545.0, the astronomers' J2000.
    set_epoch(s, 2000, 1, 1, 12);
    day_count_from_epoch(s);
    EXPECT_EQ(julian_day_of(s.day_count), 2451545.0);
}

TEST(CompareTimeTest, NewYearAgreesWithTheClocksCalendar) {
    // Midnight of 1 January, as the clock counts it from its epoch dialog, for years across the
    // reference's range and the calendar's awkward corners (year 0, leap rules, negatives).
    for (std::int64_t year : {-1999, -584, -101, -1, 0, 1, 1582, 1900, 2000, 2100, 3001}) {
        ClockState s;
        set_epoch(s, static_cast<float>(year), 1, 1, 0);
        day_count_from_epoch(s);
        EXPECT_EQ(julian_day_of_new_year(year), julian_day_of(s.day_count)) << year;
        EXPECT_EQ(date_text_of_julian_day(julian_day_of_new_year(year)),
                  std::to_string(year) + "-01-01 00:00");
    }
}

TEST(CompareTimeTest, DateTextRoundsToTheMinuteAcrossMidnight) {
    const double midnight = julian_day_of_new_year(2000);
    EXPECT_EQ(date_text_of_julian_day(midnight - 20.0 / 86400), "2000-01-01 00:00");
    EXPECT_EQ(date_text_of_julian_day(midnight - 40.0 / 86400), "1999-12-31 23:59");
    EXPECT_EQ(date_text_of_julian_day(midnight + 59.0 / 1440), "2000-01-01 00:59");
}

// ---------------------------------------------------------------------------------------------
// The reference table
// ---------------------------------------------------------------------------------------------

TEST(RealEclipsesTest, EveryDateTextMatchesItsJulianDay) {
    // The generator wrote the dates with its own calendar; ours must read every one alike.
    const std::vector<RealEclipse>& reals = real_eclipses();
    ASSERT_FALSE(reals.empty());
    EXPECT_EQ(reals.front().date_ut.substr(0, 5), "-1999");
    EXPECT_EQ(reals.back().date_ut.substr(0, 4), "3000");
    for (const RealEclipse& r : reals) {
        ASSERT_EQ(date_text_of_julian_day(r.jd_ut), r.date_ut) << r.jd_ut;
    }
}

TEST(RealEclipsesTest, HoldsWellKnownEclipses) {
    struct Case {
        const char* date;
        EclipseFamily family;
        RealKind kind;
    };
    const Case cases[] = {
        {"1999-08-11 11:03", EclipseFamily::Solar, RealKind::Total},
        {"2017-08-21 18:26", EclipseFamily::Solar, RealKind::Total},
        {"2000-01-21 04:43", EclipseFamily::Lunar, RealKind::Total},
        {"2024-04-08 18:17", EclipseFamily::Solar, RealKind::Total},
        {"2023-10-14 17:59", EclipseFamily::Solar, RealKind::Annular},
    };
    for (const Case& c : cases) {
        int matches = 0;
        for (const RealEclipse& r : real_eclipses()) {
            if (r.date_ut == c.date) {
                ++matches;
                EXPECT_EQ(r.family, c.family) << c.date;
                EXPECT_EQ(r.kind, c.kind) << c.date;
            }
        }
        EXPECT_EQ(matches, 1) << c.date;
    }
}

TEST(RealEclipsesTest, ReaderTakesCommentsAndLineEndsAndRefusesTheRest) {
    const auto good = parse_real_eclipses(
        "# comment\r\nfamily,kind,jd_ut,date_ut\r\n"
        "solar,hybrid,2451401.5,1999-08-11 00:00\r\nlunar,penumbral,2451402.25,x\n");
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good[0].kind, RealKind::Hybrid);
    EXPECT_EQ(good[1].family, EclipseFamily::Lunar);
    EXPECT_EQ(good[1].kind, RealKind::Penumbral);
    EXPECT_EQ(good[1].jd_ut, 2451402.25);
    EXPECT_EQ(good[1].date_ut, "x");

    const std::string header = "family,kind,jd_ut,date_ut\n";
    const std::string bad[] = {
        "",
        "family,kind,jd\n",
        header + "solar,total,2451401.5\n",
        header + "solar,total,2451401.5,d,extra\n",
        header + "comet,total,2451401.5,d\n",
        header + "lunar,annular,2451401.5,d\n",
        header + "solar,penumbral,2451401.5,d\n",
        header + "solar,total,245x,d\n",
        header + "solar,total,,d\n",
        header + "solar,total,nan,d\n",
        header + "solar,total,2451401.5,d\nlunar,total,2451400.5,d\n",
    };
    for (const std::string& csv : bad) {
        EXPECT_THROW(parse_real_eclipses(csv), std::runtime_error) << csv;
    }
}

// ---------------------------------------------------------------------------------------------
// Matching and summary on a hand-made sky
// ---------------------------------------------------------------------------------------------

RealEclipse real_at(EclipseFamily family, RealKind kind, double day_count) {
    return {family, kind, julian_day_of(day_count), ""};
}

ClockEvent event_at(EclipseKind kind, double first, double last, int stops = 2) {
    return {first, last, kind, stops};
}

TEST(CompareMatchTest, HandMadeSky) {
    using enum EclipseKind;
    const std::vector<RealEclipse> reals = {
        real_at(EclipseFamily::Solar, RealKind::Total, 10),       // 0: a stop exactly 24 h later
        real_at(EclipseFamily::Solar, RealKind::Partial, 50),     // 1: the only stop 24.5 h earlier
        real_at(EclipseFamily::Solar, RealKind::Annular, 101),    // 2: events 1 day either side
        real_at(EclipseFamily::Solar, RealKind::Total, 200),      // 3: between two events
        real_at(EclipseFamily::Solar, RealKind::Partial, 300),    // 4: only a lunar event there
        real_at(EclipseFamily::Lunar, RealKind::Partial, 400),    // 5: found, 3 h early
        real_at(EclipseFamily::Lunar, RealKind::Penumbral, 500),  // 6: nothing near
    };
    const std::vector<ClockEvent> events = {
        event_at(SolarTotal, 11, 11, 1),                            // 0: +24 h exactly: found
        event_at(SolarPartial, 50 - 24.5 / 24, 50 - 24.5 / 24, 1),  // 1: false alarm
        event_at(SolarTotal, 99.75, 100.25),     // 2: midpoint 100: 1 day before real 2
        event_at(SolarPartial, 101.75, 102.25),  // 3: midpoint 102: 1 day after real 2
        event_at(SolarPartial, 199, 199.4),      // 4: midpoint 199.2, 0.8 days before real 3
        event_at(SolarTotal, 200.5, 200.7),      // 5: midpoint 200.6, 0.6 days after
        event_at(LunarTotal, 299.5, 300.5),      // 6: a lunar event on a solar eclipse
        event_at(LunarPartial, 399.5, 400.25),   // 7: midpoint 399.875
    };
    const Comparison c = compare_eclipses(reals, events);
    ASSERT_EQ(c.reals.size(), reals.size());

    struct Expect {
        int event;
        double offset_hours;
        bool kind_agrees;
    };
    const Expect expected[] = {
        {0, 24, true},   // the window's edge counts
        {-1, 0, false},  // 24.5 h is outside
        {2, -24, true},  // two events exactly a day away: the earlier; total for annular
        {5, 0.6 * 24, true}, {-1, 0, false},  // the lunar event does not count for the Sun
        {7, -3, true},       {-1, 0, false},
    };
    for (std::size_t i = 0; i < reals.size(); ++i) {
        EXPECT_EQ(c.reals[i].real, &reals[i]);
        EXPECT_EQ(c.reals[i].event, expected[i].event) << i;
        if (expected[i].event >= 0) {
            EXPECT_NEAR(c.reals[i].offset_hours, expected[i].offset_hours, 1e-6) << i;
            EXPECT_EQ(c.reals[i].kind_agrees, expected[i].kind_agrees) << i;
        }
    }
    // Events 3 and 4 lie within a day of a real eclipse that another event found: no false
    // alarms. Event 1 is 24.5 h off; event 6 is of the wrong family.
    EXPECT_EQ(c.false_alarms, (std::vector<int>{1, 6}));

    const std::vector<SummaryRow> rows = summarise(c, events);
    ASSERT_EQ(rows.size(), 8u);  // solar total, annular, partial, all; lunar the same
    const SummaryRow& solar_total = rows[0];
    EXPECT_EQ(*solar_total.kind, RealKind::Total);
    EXPECT_EQ(solar_total.real, 2);
    EXPECT_EQ(solar_total.found, 2);
    EXPECT_FALSE(solar_total.false_alarms);
    EXPECT_NEAR(*solar_total.offset_median_h, (24 + 14.4) / 2, 1e-6);
    const SummaryRow& solar_partial = rows[2];
    EXPECT_EQ(*solar_partial.kind, RealKind::Partial);
    EXPECT_EQ(solar_partial.found, 0);
    EXPECT_FALSE(solar_partial.offset_median_h);
    const SummaryRow& solar = rows[3];
    EXPECT_FALSE(solar.kind);
    EXPECT_EQ(solar.real, 5);
    EXPECT_EQ(solar.found, 3);
    EXPECT_EQ(solar.false_alarms, 1);
    EXPECT_EQ(solar.kind_agrees, 3);
    EXPECT_NEAR(*solar.offset_median_h, 14.4, 1e-6);
    const SummaryRow& lunar = rows[7];
    EXPECT_EQ(lunar.family, EclipseFamily::Lunar);
    EXPECT_EQ(lunar.real, 2);
    EXPECT_EQ(lunar.found, 1);
    EXPECT_EQ(lunar.false_alarms, 1);
    EXPECT_EQ(rows[6].kind, RealKind::Penumbral);
    EXPECT_EQ(rows[6].found, 0);
}

TEST(CompareMatchTest, KindsAgree) {
    using enum EclipseKind;
    EXPECT_TRUE(kinds_agree(SolarTotal, RealKind::Total));
    EXPECT_TRUE(kinds_agree(SolarTotal, RealKind::Hybrid));
    EXPECT_FALSE(kinds_agree(SolarTotal, RealKind::Partial));
    EXPECT_FALSE(kinds_agree(SolarPartial, RealKind::Annular));
    EXPECT_TRUE(kinds_agree(LunarPenumbral, RealKind::Penumbral));
    EXPECT_FALSE(kinds_agree(LunarTotal, RealKind::Partial));
}

TEST(CompareMatchTest, Percentiles) {
    const double four[] = {1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(*percentile(four, 50), 2.5);
    EXPECT_DOUBLE_EQ(*percentile(four, 10), 1.3);
    EXPECT_DOUBLE_EQ(*percentile(four, 90), 3.7);
    EXPECT_DOUBLE_EQ(*percentile(four, 100), 4);
    const double one[] = {-5};
    EXPECT_DOUBLE_EQ(*percentile(one, 10), -5);
    EXPECT_FALSE(percentile({}, 50));
}

// A found solar eclipse of another kind, a missed lunar one and a lunar false alarm, in 2015.
// Filled in place: the comparison points into the object's own reals.
void fill_three_rows_of_2015(YearsComparison& c) {
    c.first_year = 2015;
    c.last_year = 2015;
    c.reals = {real_at(EclipseFamily::Solar, RealKind::Total, 0),
               real_at(EclipseFamily::Lunar, RealKind::Total, 14)};
    c.events = {event_at(EclipseKind::SolarPartial, -0.25, 0.25, 3),
                event_at(EclipseKind::LunarTotal, 40, 40, 1)};
    c.comparison = compare_eclipses(c.reals, c.events);
}

TEST(CompareOutputTest, CsvSummaryFillsFalseAlarmsOnlyForWholeFamilies) {
    YearsComparison c;
    fill_three_rows_of_2015(c);
    std::ostringstream out;
    print_comparison(c, CompareFormat::Csv, false, out, Zone{});
    EXPECT_EQ(out.str(),
              "family,real_kind,real,found,false_alarms,offset_median_h,offset_p10_h,"
              "offset_p90_h,kind_agrees\n"
              "solar,total,1,1,,0.00,0.00,0.00,0\n"
              "solar,annular,0,0,,,,,0\n"
              "solar,partial,0,0,,,,,0\n"
              "solar,all,1,1,0,0.00,0.00,0.00,0\n"
              "lunar,total,1,0,,,,,0\n"
              "lunar,partial,0,0,,,,,0\n"
              "lunar,penumbral,0,0,,,,,0\n"
              "lunar,all,1,0,1,,,,0\n");

    std::ostringstream list;
    print_comparison(c, CompareFormat::Csv, true, list, Zone{});
    EXPECT_EQ(list.str(),
              "status,family,real_kind,real_jd_ut,real_date_ut,clock_jd_ut,clock_date_ut,"
              "clock_kind,stops,offset_h,kind_agrees\n"
              "found,solar,total,2457101.906250,2015-03-20 09:45,2457101.906250,"
              "2015-03-20 09:45,SolarPartial,3,0.00,no\n"
              "missed,lunar,total,2457115.906250,2015-04-03 09:45,,,,,,\n"
              "false_alarm,lunar,,,,2457141.906250,2015-04-29 09:45,LunarTotal,1,,\n");

    std::ostringstream text;
    print_comparison(c, CompareFormat::Text, true, text, Zone{});
    const std::string t = text.str();
    EXPECT_NE(
        t.find("\nsolar  all                1 / 1  100.0%             0      +0.0    +0.0    +0.0"
               "       0 (0.0%)\n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("\n2015-03-20 09:45    solar  total      2015-03-20 09:45    SolarPartial"
                     "        3      +0.0  kind differs\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\n2015-04-03 09:45    lunar  total      missed\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\nfalse alarm         lunar             2015-04-29 09:45    LunarTotal"
                     "          1\n"),
              std::string::npos)
        << t;
}

// With --tz the list's dates are the zone's local time with its offset (summer time from the
// instant it starts, west of Greenwich too), and the CSV's date columns lose "_ut"; the Julian
// Days stay UT.
TEST(CompareOutputTest, ListDatesInAZone) {
    YearsComparison c;
    fill_three_rows_of_2015(c);

    std::ostringstream berlin;
    print_comparison(c, CompareFormat::Csv, true, berlin, Zone::named("Europe/Berlin"));
    EXPECT_EQ(berlin.str(),
              "status,family,real_kind,real_jd_ut,real_date,clock_jd_ut,clock_date,"
              "clock_kind,stops,offset_h,kind_agrees\n"
              "found,solar,total,2457101.906250,2015-03-20 10:45+01:00,2457101.906250,"
              "2015-03-20 10:45+01:00,SolarPartial,3,0.00,no\n"
              "missed,lunar,total,2457115.906250,2015-04-03 11:45+02:00,,,,,,\n"
              "false_alarm,lunar,,,,2457141.906250,2015-04-29 11:45+02:00,LunarTotal,1,,\n");

    std::ostringstream new_york;
    print_comparison(c, CompareFormat::Text, true, new_york, Zone::named("America/New_York"));
    const std::string t = new_york.str();
    // The date columns widen to the widest text, here the heading "clock (America/New_York)".
    EXPECT_NE(t.find("\nreal (America/New_York)  family kind       clock (America/New_York) "
                     "clock kind      stops  offset h\n"
                     "2015-03-20 05:45-04:00   solar  total      2015-03-20 05:45-04:00   "
                     "SolarPartial        3      +0.0  kind differs\n"),
              std::string::npos)
        << t;
}

// ---------------------------------------------------------------------------------------------
// The real clock against the real sky
// ---------------------------------------------------------------------------------------------

TEST(CompareYearsTest, FamousEclipsesAreFound) {
    struct Case {
        std::int64_t year;
        const char* date;
        EclipseKind clock_kind;
    };
    const Case cases[] = {
        {1999, "1999-08-11 11:03", EclipseKind::SolarTotal},
        {2017, "2017-08-21 18:26", EclipseKind::SolarTotal},
        {2000, "2000-01-21 04:43", EclipseKind::LunarTotal},
    };
    for (const Case& k : cases) {
        YearsComparison c;
        compare_years(k.year, k.year, c);
        const RealMatch* match = nullptr;
        for (const RealMatch& m : c.comparison.reals) {
            if (m.real->date_ut == k.date) match = &m;
        }
        ASSERT_NE(match, nullptr) << k.date;
        ASSERT_GE(match->event, 0) << k.date << " missed";
        const ClockEvent& e = c.events[match->event];
        EXPECT_EQ(e.strongest, k.clock_kind) << k.date;
        EXPECT_TRUE(match->kind_agrees) << k.date;
        EXPECT_LE(std::fabs(e.jd_ut() - match->real->jd_ut), 1.0) << k.date;
        EXPECT_NEAR(match->offset_hours, (e.jd_ut() - match->real->jd_ut) * 24, 1e-9);
    }
}

TEST(CompareYearsTest, EventTimesReadAsTheClocksOwnDial) {
    // The Julian Day of a stop, written as a date, is what the clock's dial prints for it: the
    // comparison and the clock share one time scale.
    YearsComparison c;
    compare_years(1999, 2000, c);
    ASSERT_FALSE(c.events.empty());
    for (const ClockEvent& e : c.events) {
        ClockState s;
        s.day_count = e.first_day_count;
        dial_date_and_time(s);
        const DialTime t = dial_time(s.day_fraction);
        char dial[40];
        std::snprintf(dial, sizeof dial, "%.0f-%02.0f-%02.0f %02.0f:%02.0f", s.year, s.month, s.day,
                      t.hours, t.minutes);
        EXPECT_EQ(date_text_of_julian_day(julian_day_of(e.first_day_count)), dial);
    }
}

// ---------------------------------------------------------------------------------------------
// The plot
// ---------------------------------------------------------------------------------------------

class ComparePlotTest : public ulm::testing::Mode12Test {};

TEST_F(ComparePlotTest, MarksSitWhereTheyBelong) {
    // Year 2000 has 366 days: the plot runs from x = 72 (1 January 2000) to x = 631 (2001).
    const double jd0 = julian_day_of_new_year(2000);
    const double jd1 = julian_day_of_new_year(2001);
    auto x_of = [&](double jd) {
        return static_cast<int>(std::lround(72 + (jd - jd0) / (jd1 - jd0) * (631 - 72)));
    };
    const double mid = (jd0 + jd1) / 2;
    const std::vector<RealEclipse> reals = {
        {EclipseFamily::Solar, RealKind::Total, mid, ""},          // found on the zero line
        {EclipseFamily::Lunar, RealKind::Total, jd0 + 61, ""},     // found 12 h late
        {EclipseFamily::Solar, RealKind::Partial, jd0 + 300, ""},  // missed
    };
    const std::vector<ClockEvent> events = {
        {mid - kJulianDayOfDayCountZero, mid - kJulianDayOfDayCountZero, EclipseKind::SolarTotal,
         1},
        {jd0 + 61.5 - kJulianDayOfDayCountZero, jd0 + 61.5 - kJulianDayOfDayCountZero,
         EclipseKind::LunarTotal, 1},
        {jd0 + 200 - kJulianDayOfDayCountZero, jd0 + 200 - kJulianDayOfDayCountZero,
         EclipseKind::LunarPartial, 1},  // false alarm
    };
    const Comparison c = compare_eclipses(reals, events);
    draw_comparison(rt, c, events, 2000, 2000);
    ASSERT_FALSE(error_pending(rt));

    // Zero line at y 216, +12 h at y 136 (rows 14 and 9 of the text grid, their centres).
    EXPECT_EQ(pixel(x_of(mid), 216), 14);
    EXPECT_EQ(pixel(x_of(mid) + 1, 217), 14);
    EXPECT_EQ(pixel(x_of(jd0 + 61), 136), 11);
    // The miss: a solar tick in the upper half of row 3; the false alarm: a lunar tick in the
    // lower half of row 25.
    EXPECT_EQ(pixel(x_of(jd0 + 300), 35), 14);
    EXPECT_EQ(pixel(x_of(jd0 + 300), 43), 0);
    EXPECT_EQ(pixel(x_of(jd0 + 200), 387), 0);
    EXPECT_EQ(pixel(x_of(jd0 + 200), 395), 11);
    // Nothing was drawn where there is no mark: the plot's corner beside the zero line.
    EXPECT_EQ(pixel(x_of(jd0 + 100), 100), 0);

    // The PNG holds the page as drawn.
    const std::string path = ::testing::TempDir() + "compare_plot.png";
    std::string error;
    ASSERT_TRUE(write_page_png(page(), path, 1, error)) << error;
    ulm::testing::IndexedPicture picture;
    ASSERT_TRUE(ulm::testing::read_indexed_png(path, picture, error)) << error;
    EXPECT_EQ(picture.width, 640u);
    EXPECT_EQ(picture.height, 480u);
    EXPECT_EQ(picture.pixels, ulm::testing::page_bytes(page()));
    std::remove(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// The command's checks
// ---------------------------------------------------------------------------------------------

class CompareCommandRunTest : public ulm::testing::RuntimeTest {};

TEST_F(CompareCommandRunTest, PrintsTheSummaryAndWritesThePlot) {
    const std::string path = ::testing::TempDir() + "compare_command.png";
    std::remove(path.c_str());
    CLI::App app;
    register_commands(app);
    std::vector<std::string> args = {"compare",  "--from", "2017",   "--to", "2017",
                                     "--format", "csv",    "--plot", path};
    std::reverse(args.begin(), args.end());
    ::testing::internal::CaptureStdout();
    app.parse(args);
    const std::string printed = ::testing::internal::GetCapturedStdout();

    YearsComparison c;
    compare_years(2017, 2017, c);
    std::ostringstream expected;
    print_comparison(c, CompareFormat::Csv, false, expected, Zone{});
    EXPECT_EQ(printed, expected.str());
    EXPECT_NE(printed.find("\nsolar,all,2,2,0,"), std::string::npos) << printed;

    ulm::testing::IndexedPicture picture;
    std::string error;
    ASSERT_TRUE(ulm::testing::read_indexed_png(path, picture, error)) << error;
    EXPECT_EQ(picture.width, 640u);
    EXPECT_EQ(picture.height, 480u);
    EXPECT_EQ(picture.palette.size(), 16u);
    // Both families' marks are there.
    EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), 14), 0);
    EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), 11), 0);
    std::remove(path.c_str());
}

TEST(CompareCommandTest, RefusesBadYearsAndFormats) {
    struct Case {
        std::vector<std::string> args;
        bool usage_error;  // else a CLI11 parse error
    };
    const Case cases[] = {
        {{"compare", "--from", "1900", "--to", "1899"}, true},
        {{"compare", "--from", "-2000", "--to", "1900"}, true},
        {{"compare", "--from", "1900", "--to", "3001"}, true},
        {{"compare", "--from", "1900", "--to", "2000", "--format", "json"}, false},
        // The years are read as typed, by the command: a word is its usage error.
        {{"compare", "--from", "nineteen", "--to", "2000"}, true},
        {{"compare", "--to", "2000"}, false},
    };
    for (const Case& c : cases) {
        CLI::App app;
        register_commands(app);
        std::vector<std::string> args(c.args.rbegin(), c.args.rend());  // CLI11 wants reverse
        if (c.usage_error) {
            EXPECT_THROW(app.parse(args), UsageError) << c.args[2] << " " << c.args[4];
        } else {
            EXPECT_THROW(app.parse(args), CLI::ParseError) << c.args.size();
        }
    }
}

}  // namespace
}  // namespace ulm::cli
