// Time on the command line: zones (--tz), Julian Days on the rows, the real eclipses listed
// (--real), and the pieces of the calendar files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/compare.h"
#include "cli/ics.h"
#include "cli/zone.h"
#include "run_cli.h"

namespace ulm::cli {
namespace {

using testing::run_cli;

std::string greenwich_text(const EpochText& e) {
    return e.year + "-" + e.month + "-" + e.day + " " + e.time;
}

// Epochs typed in a zone become the dialog's Greenwich answers for the same instant.
TEST(CliTimeTest, EpochsTypedInAZone) {
    struct Case {
        const char* zone;
        const char* typed;
        const char* greenwich;  // year-month-day h:mm, as the dialog would be answered
    };
    const Case cases[] = {
        {"Europe/Berlin", "2027-02-06 10:00", "2027-2-6 9:00"},       // winter, +01:00
        {"Europe/Berlin", "2027-08-02 12:00", "2027-8-2 10:00"},      // summer, +02:00
        {"Europe/Berlin", "2027-03-28 01:59", "2027-3-28 0:59"},      // just before the change
        {"Europe/Berlin", "2027-03-28 03:00", "2027-3-28 1:00"},      // just after it
        {"Europe/Berlin", "2027-10-31 02:30", "2027-10-31 0:30"},     // twice: the first of the two
        {"Europe/Berlin", "2027-10-31 03:00", "2027-10-31 2:00"},     // after the change back
        {"Europe/Berlin", "2027-01-01 00:30", "2026-12-31 23:30"},    // into the previous year
        {"Europe/Berlin", "1800-06-01 12:00", "1800-6-1 11:07"},      // local mean time, +0:53:28
        {"Europe/Berlin", "2050-10-30 02:30", "2050-10-30 0:30"},     // the rule after 2037
        {"Australia/Sydney", "2050-01-15 12:00", "2050-1-15 1:00"},   // southern summer, +11:00
        {"America/New_York", "2027-02-05 23:00", "2027-2-6 4:00"},    // west: -05:00
        {"America/New_York", "2027-07-18 12:30", "2027-7-18 16:30"},  // -04:00 in summer
        {"America/Los_Angeles", "2027-12-31 24:00", "2028-1-1 8:00"},  // 24:00 is midnight
        {"Asia/Kolkata", "2027-02-06 14:30", "2027-2-6 9:00"},         // +05:30
        {"UTC", "2027-02-06 09:00", "2027-2-6 09:00"},                 // as typed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(greenwich_text(read_epoch(c.typed, Zone::named(c.zone), kListYears)), c.greenwich)
            << c.zone << " " << c.typed;
    }
}

TEST(CliTimeTest, TimesAZoneSkipsAndNamesItDoesNotHaveAreBadUsage) {
    try {
        read_epoch("2027-03-28 02:30", Zone::named("Europe/Berlin"), kListYears);
        ADD_FAILURE() << "a skipped time was taken";
    } catch (const UsageError& e) {
        EXPECT_EQ(e.message,
                  "'2027-03-28 02:30' does not exist in Europe/Berlin: its clocks go from 02:00 "
                  "to 03:00 that day");
    }
    EXPECT_THROW(read_epoch("2050-03-27 02:59", Zone::named("Europe/Berlin"), kListYears),
                 UsageError);
    EXPECT_THROW(Zone::named("Europe/Ulm"), UsageError);
    EXPECT_THROW(Zone::named(""), UsageError);
}

// The date and time of instants in a zone, with the offset in force at each.
TEST(CliTimeTest, InstantsInAZone) {
    struct Case {
        const char* zone;
        CivilTime utc;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {"Europe/Berlin", {2027, 2, 6, 9, 0, 0}, "2027-02-06", "10:00+01:00"},
        {"Europe/Berlin", {2027, 3, 28, 0, 59, 0}, "2027-03-28", "01:59+01:00"},
        {"Europe/Berlin", {2027, 3, 28, 1, 0, 0}, "2027-03-28", "03:00+02:00"},
        {"Europe/Berlin", {2027, 10, 31, 0, 30, 0}, "2027-10-31", "02:30+02:00"},
        {"Europe/Berlin", {2027, 10, 31, 1, 30, 0}, "2027-10-31", "02:30+01:00"},
        {"Europe/Berlin", {1000, 6, 1, 12, 0, 0}, "1000-06-01", "12:53:28+00:53:28"},
        {"America/New_York", {2027, 2, 6, 4, 0, 0}, "2027-02-05", "23:00-05:00"},
        {"America/St_Johns", {2027, 8, 2, 10, 0, 0}, "2027-08-02", "07:30-02:30"},
        // After the list of changes (2037 in the files) the zone file's rule for later years.
        {"Europe/Berlin", {2050, 5, 20, 20, 41, 0}, "2050-05-20", "22:41+02:00"},
        {"Europe/Berlin", {2050, 10, 30, 0, 59, 0}, "2050-10-30", "02:59+02:00"},
        {"Europe/Berlin", {2050, 10, 30, 1, 0, 0}, "2050-10-30", "02:00+01:00"},
        {"America/New_York", {2100, 7, 4, 16, 0, 0}, "2100-07-04", "12:00-04:00"},
        {"Australia/Sydney", {2050, 5, 6, 22, 30, 0}, "2050-05-07", "08:30+10:00"},
        {"Australia/Sydney", {2050, 10, 30, 3, 20, 0}, "2050-10-30", "14:20+11:00"},
        {"UTC", {-584, 5, 28, 24, 0, 0}, "-0584-05-29", "00:00+00:00"},
    };
    for (const Case& c : cases) {
        const IsoTexts t = iso_texts(Zone::named(c.zone), instant_of(c.utc));
        EXPECT_EQ(t.date + " " + t.time, std::string(c.date) + " " + c.time) << c.zone;
    }
    // Without --tz: Greenwich time without an offset, as the columns always were.
    const IsoTexts plain = iso_texts(Zone{}, instant_of({2027, 2, 6, 9, 0, 0}));
    EXPECT_EQ(plain.date + " " + plain.time, "2027-02-06 09:00");
}

// The listing in zones: east and west of Greenwich, and the same list across a change of
// summer time; the dial's texts stay Greenwich time.
TEST(CliTimeTest, ListingsInAZone) {
    struct Case {
        const char* arguments;
        std::vector<std::string> times;  // date time of each stop or the first stop of each event
    };
    const Case cases[] = {
        {"--from '2027-02-06 10:00' --count 2 --tz Europe/Berlin",
         {"2027-02-06 10:30+01:00", "2027-02-06 11:00+01:00"}},
        {"--from '2027-02-06 04:00' --count 2 --tz America/New_York",
         {"2027-02-06 04:30-05:00", "2027-02-06 05:00-05:00"}},
        // From 2027-01-01 13:00 UT, as the list in the README.
        {"--from '2027-01-01 14:00' --to 2027-08-31 --events --tz Europe/Berlin",
         {"2027-02-06 10:00+01:00", "2027-02-21 04:30+01:00", "2027-07-18 22:30+02:00",
          "2027-08-02 15:30+02:00", "2027-08-17 09:30+02:00"}},
        {"--from '2027-01-01 08:00' --to 2027-08-31 --events --tz America/New_York",
         {"2027-02-06 04:00-05:00", "2027-02-20 22:30-05:00", "2027-07-18 16:30-04:00",
          "2027-08-02 09:30-04:00", "2027-08-17 03:30-04:00"}},
    };
    for (const Case& c : cases) {
        const testing::CliRun run = run_cli(std::string("eclipses --format csv ") + c.arguments);
        ASSERT_EQ(run.exit_code, 0) << c.arguments << ": " << run.err;
        const auto rows = testing::csv_rows(run.out);
        ASSERT_EQ(rows.size(), c.times.size() + 1) << c.arguments;
        const bool events = rows[0][0] == "family";
        const std::size_t date = events ? 8 : 5;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(rows[i + 1][date] + " " + rows[i + 1][date + 1], c.times[i])
                << c.arguments << " row " << i;
        }
    }
    // The dial keeps its own Greenwich texts.
    const testing::CliRun zoned =
        run_cli("eclipses --format csv --from '2027-02-06 10:00' --count 1 --tz Europe/Berlin");
    const testing::CliRun plain =
        run_cli("eclipses --format csv --from '2027-02-06 09:00' --count 1");
    const auto z = testing::csv_rows(zoned.out), p = testing::csv_rows(plain.out);
    ASSERT_EQ(z.size(), 2u);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(z[1][3] + z[1][4], p[1][3] + p[1][4]);
    EXPECT_EQ(z[1][2], p[1][2]);  // jd_ut
    EXPECT_EQ(p[1][6], "09:30");

    // --tz local is the TZ variable's zone.
    const testing::CliRun local =
        run_cli("eclipses --format csv --from '2027-02-06 09:00' --count 1 --tz local");
    const testing::CliRun named =
        run_cli("eclipses --format csv --from '2027-02-06 09:00' --count 1 --tz America/Chicago");
    const testing::CliRun via_tz = [] {
        setenv("TZ", "America/Chicago", 1);
        testing::CliRun run =
            run_cli("eclipses --format csv --from '2027-02-06 09:00' --count 1 --tz local");
        unsetenv("TZ");
        return run;
    }();
    EXPECT_EQ(local.exit_code, 0) << local.err;
    EXPECT_EQ(via_tz.out, named.out);
    EXPECT_NE(via_tz.out.find("-06:00"), std::string::npos) << via_tz.out;
}

// Julian Days of known instants, through the day counts the tool makes from typed epochs.
TEST(CliTimeTest, JulianDaysOfKnownInstants) {
    struct Case {
        const char* epoch;
        double jd;
    };
    const Case cases[] = {
        {"2000-01-01 12:00", 2451545.0},  // J2000.0
        {"1582-10-15 00:00", 2299160.5},  // the first day of the Gregorian reform
        {"1858-11-17 00:00", 2400000.5},  // MJD 0
        {"1970-01-01 00:00", 2440587.5},  // Unix time 0
        // JD 0: 1 January 4713 BC, 12:00, of the Julian calendar; the dial's calendar, Gregorian
        // for every year, calls that day 24 November -4713.
        {"-4713-11-24 12:00", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(julian_day_of(epoch_day_count(parse_epoch(c.epoch, kListYears))), c.jd)
            << c.epoch;
        EXPECT_EQ(instant_of_epoch(parse_epoch(c.epoch, kListYears)).julian_day(), c.jd) << c.epoch;
    }
    // A row's jd_ut is the instant its date and time name, to the tenth of a second that the
    // single-precision half-hour steps leave: 2027-02-06 09:00 UT is JD 2461442.875.
    const testing::CliRun run = run_cli("eclipses --format csv --from 2027-01-01 --count 1");
    const auto rows = testing::csv_rows(run.out);
    ASSERT_EQ(rows.size(), 2u) << run.err;
    EXPECT_EQ(rows[0][2], "jd_ut");
    EXPECT_EQ(rows[1][5] + " " + rows[1][6], "2027-02-06 09:00");
    EXPECT_NEAR(std::stod(rows[1][2]), 2461442.875, 2e-6);
    const testing::CliRun events =
        run_cli("eclipses --format csv --from 2027-01-01 --count 1 --events");
    const auto event_rows = testing::csv_rows(events.out);
    ASSERT_EQ(event_rows.size(), 2u) << events.err;
    EXPECT_EQ(event_rows[0][5] + " " + event_rows[0][12], "first_jd_ut last_jd_ut");
    EXPECT_NEAR(std::stod(event_rows[1][12]), 2461442.9375, 2e-6);  // 10:30 UT
}

// The table's rows, straight from its text: family, kind, jd_ut, date_ut.
std::vector<std::vector<std::string>> table_rows() {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in{std::string(real_eclipses_csv())};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("family,", 0) == 0) continue;
        rows.push_back(testing::csv_rows(line + "\n").at(0));
    }
    return rows;
}

TEST(CliTimeTest, TheRealEclipsesAreTheTablesRows) {
    const auto table = table_rows();
    ASSERT_GT(table.size(), 10000u);
    auto index_of = [&](const std::string& date_ut) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i][3] == date_ut) return i;
        }
        return table.size();
    };
    struct Case {
        const char* arguments;
        const char* first;  // the table's date_ut of the first row listed
        int step;           // +1 forwards, -1 backwards
        std::size_t rows;
    };
    const Case cases[] = {
        {"--from 2027-01-01 --count 6", "2027-02-06 16:00", 1, 6},
        // --from and --to name a row's minute: both ends are listed.
        {"--from '2027-02-06 16:00' --to '2027-08-02 10:07'", "2027-02-06 16:00", 1, 4},
        {"--from '2027-08-02 10:07' --backward --count 3", "2027-08-02 10:07", -1, 3},
        {"--from -1000-01-01 --count 2", "-1000-03-15 12:39", 1, 2},
    };
    for (const Case& c : cases) {
        const testing::CliRun run =
            run_cli(std::string("eclipses --real --format csv ") + c.arguments);
        ASSERT_EQ(run.exit_code, 0) << c.arguments << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.arguments;
        const auto rows = testing::csv_rows(run.out);
        ASSERT_EQ(rows.size(), c.rows + 1) << c.arguments << "\n" << run.out;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"family", "kind", "date", "time", "jd_ut"}));
        std::size_t k = index_of(c.first);
        ASSERT_LT(k, table.size()) << c.first;
        for (std::size_t i = 1; i < rows.size(); ++i, k += c.step) {
            const auto& want = table[k];
            EXPECT_EQ(rows[i][0] + "," + rows[i][1] + "," + rows[i][4] + "," + rows[i][2] + " " +
                          rows[i][3],
                      want[0] + "," + want[1] + "," + want[2] + "," + want[3])
                << c.arguments << " row " << i;
        }
    }
    // In a zone: the peak's local time with its offset.
    const testing::CliRun berlin =
        run_cli("eclipses --real --format csv --from 2027-08-01 --count 1 --tz Europe/Berlin");
    const auto b = testing::csv_rows(berlin.out);
    ASSERT_EQ(b.size(), 2u) << berlin.err;
    EXPECT_EQ(b[1][2] + " " + b[1][3], "2027-08-02 12:07+02:00");
}

TEST(CliTimeTest, ARealListLeavingTheTablesYearsSaysSo) {
    struct Case {
        const char* arguments;
        std::size_t rows;
        const char* said;  // the end of the one line on standard error
    };
    const Case cases[] = {
        {"--from 3000-10-01 --count 5", 3, "the list ends at the end of 3000\n"},
        {"--from 2999-01-01 --to 3100-01-01", 9, "the list ends at the end of 3000\n"},
        {"--from -1999-06-01 --backward --count 5", 1, "the list ends at the start of -1999\n"},
        {"--from -2500-01-01 --count 1", 1, "the list starts where the table does\n"},
    };
    for (const Case& c : cases) {
        const testing::CliRun run =
            run_cli(std::string("eclipses --real --format csv ") + c.arguments);
        EXPECT_EQ(run.exit_code, 0) << c.arguments;
        EXPECT_EQ(testing::csv_rows(run.out).size(), c.rows + 1) << c.arguments << run.out;
        EXPECT_EQ(run.err.rfind("ulmclock-cli: the real eclipses known to the tool are those of "
                                "the years -1999 to 3000; ",
                                0),
                  0u)
            << run.err;
        const std::string said = c.said;
        EXPECT_GE(run.err.size(), said.size());
        EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), said.size())), said)
            << c.arguments;
    }
}

// The rules at the end of the zone files, in their forms.
TEST(CliTimeTest, ZoneRulesOfTheFiles) {
    const auto berlin = parse_zone_rule("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->standard_offset, 3600);
    EXPECT_EQ(berlin->summer_offset, 7200);
    EXPECT_EQ(berlin->end.time, 3 * 3600);
    // 2040: summer time from 25 March 01:00 UT to 28 October 01:00 UT.
    EXPECT_EQ(berlin->offset_at(instant_of({2040, 3, 25, 0, 59, 0})), 3600);
    EXPECT_EQ(berlin->offset_at(instant_of({2040, 3, 25, 1, 0, 0})), 7200);
    EXPECT_EQ(berlin->offset_at(instant_of({2040, 10, 28, 0, 59, 0})), 7200);
    EXPECT_EQ(berlin->offset_at(instant_of({2040, 10, 28, 1, 0, 0})), 3600);

    const auto kolkata = parse_zone_rule("IST-5:30");
    ASSERT_TRUE(kolkata);
    EXPECT_EQ(kolkata->standard_offset, 5 * 3600 + 1800);
    EXPECT_FALSE(kolkata->summer_offset);

    // Quoted names, an explicit summer offset, negative change times.
    const auto quoted = parse_zone_rule("<-03>3<-02>,M3.5.0/-2,M10.5.0/-1");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->standard_offset, -3 * 3600);
    EXPECT_EQ(quoted->summer_offset, -2 * 3600);
    EXPECT_EQ(quoted->start.time, -2 * 3600);
    // Julian days: day 60 is 1 March, leap year or not; a change at 00:00 local (+02:00).
    const auto julian = parse_zone_rule("XXX-2YYY-3,J60/0,J300/25");
    ASSERT_TRUE(julian);
    EXPECT_EQ(julian->offset_at(instant_of({2040, 2, 29, 21, 59, 0})), 7200);
    EXPECT_EQ(julian->offset_at(instant_of({2040, 2, 29, 22, 0, 0})), 3 * 3600);

    for (const char* bad : {"", "CET", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0",
                            "CET-1CEST,M3.5.0,M10.5.0/3x"}) {
        EXPECT_FALSE(parse_zone_rule(bad)) << bad;
    }
}

TEST(CliTimeTest, CalendarLinesFoldAt75OctetsBetweenCharacters) {
    // 74 ASCII octets and then a two-octet character: it does not fit on the first line whole.
    const std::string line = std::string(74, 'a') + "\xC3\xA9" + std::string(80, 'b');
    const std::string folded = calendar_line(line);
    EXPECT_EQ(folded.substr(0, 76), std::string(74, 'a') + "\r\n");
    std::string unfolded;
    std::size_t start = 0;
    while (start < folded.size()) {
        const std::size_t end = folded.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        unfolded +=
            folded.substr(start == 0 ? start : start + 1, end - (start == 0 ? start : start + 1));
        if (start != 0) {
            EXPECT_EQ(folded[start], ' ');
        }
        start = end + 2;
    }
    EXPECT_EQ(unfolded, line);
    EXPECT_EQ(calendar_line("VERSION:2.0"), "VERSION:2.0\r\n");
    EXPECT_EQ(calendar_text("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
}

// A calendar UID names the eclipse: the lunation it falls in, which minutes of difference in
// its times do not change.
TEST(CliTimeTest, LunationsNumberEclipses) {
    EXPECT_EQ(lunation_of(2423436.6115, false), 1);       // the new moon of 1923-01-17
    EXPECT_EQ(lunation_of(2461443.166354, false), 1288);  // the annular eclipse of 2027-02-06
    EXPECT_EQ(lunation_of(2461442.875, false), 1288);     // the clock's, hours earlier
    EXPECT_EQ(lunation_of(2461457.467178, true), 1288);   // the full moon after it
    EXPECT_EQ(lunation_of(2461619.921234, false), 1294);  // six lunations on: 2027-08-02
}

}  // namespace
}  // namespace ulm::cli
