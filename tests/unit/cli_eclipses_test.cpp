// ulmclock-cli eclipses as a user meets it: epochs turned into day counts as the dialog does,
// the three formats, bad input, a reader that goes away, help and version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "cli/commands.h"
#include "run_cli.h"
#include "ulm_version.h"

namespace ulm::cli {
namespace {

using testing::run_cli;

TEST(CliEclipsesTest, EpochsBecomeTheDialogsDayCounts) {
    struct Case {
        const char* epoch;
        double day_count;
    };
    const Case cases[] = {
        {"2015-03-20 09:45", 0},  // the reference instant
        // No time: 13:00. 20 March 2015 has the day number 2457101.5.
        {"2015-03-20", (2457101.0 + 13.0 / 24) - 2457101.40625},
        {"2015-03-19 24:00", -0.40625},  // the next day's 00:00
        // Year 0 is taken as it stands (the dialog cannot take it): 1 January of year 0 has the
        // day number 1721059.5.
        {"0-01-01 13:00", (1721059.0 + 13.0 / 24) - 2457101.40625},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(epoch_day_count(parse_epoch(c.epoch, kListYears)), c.day_count) << c.epoch;
    }
    EXPECT_EQ(epoch_day_count(parse_epoch("2015-03-19 24:00", kListYears)),
              epoch_day_count(parse_epoch("2015-03-20 00:00", kListYears)));
}

// From the reference instant the first step stops at once (the new moon is still within half a
// degree); the next stops are the lunar eclipse of 4 April 2015.
TEST(CliEclipsesTest, TheThreeFormats) {
    const std::string from = "eclipses --from '2015-03-20 09:45' --count 4";
    const testing::CliRun csv = run_cli(from + " --format csv");
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    const auto rows = testing::csv_rows(csv.out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "step,day_count,jd_ut,dial_date,dial_time,date,time,kind,line1,line2");
    const std::size_t second_line = csv.out.find('\n') + 1;
    EXPECT_EQ(csv.out.substr(second_line, csv.out.find('\n', second_line) + 1 - second_line),
              "1,0.02083333395421505,2457101.927083,\"20. 3.2015\",\" 10:15\",2015-03-20,10:15,"
              "SolarPartial,\xC3\xA9"
              "clipse solaire,partielle\n");
    for (std::size_t i = 2; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][5], "2015-04-04") << i;
        // The status lines without the dial's leading blank.
        EXPECT_EQ(rows[i][8],
                  "\xC3\xA9"
                  "clipse lunaire")
            << i;
    }

    const testing::CliRun json = run_cli(from + " --format json");
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(json.out.substr(0, json.out.find('}') + 1),
              "[\n {\"step\": 1, \"day_count\": 0.02083333395421505, \"jd_ut\": 2457101.927083, "
              "\"dial_date\": \"20. 3.2015\", \"dial_time\": \" 10:15\", \"date\": \"2015-03-20\", "
              "\"time\": \"10:15\", \"kind\": \"SolarPartial\", \"line1\": \"\xC3\xA9"
              "clipse solaire\", \"line2\": \"partielle\"}");
    EXPECT_EQ(json.out.substr(json.out.size() - 4), "}\n]\n");

    const testing::CliRun text = run_cli(from);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')).find("step"), 6u);
    // A header and one line per stop; the dial's texts keep their blanks.
    const auto first_line_end = text.out.find('\n');
    const std::string first_row = text.out.substr(
        first_line_end + 1, text.out.find('\n', first_line_end + 1) - first_line_end);
    // Fixed columns, wide enough for every row of the years a list covers.
    EXPECT_NE(
        first_row.find("20. 3.2015     10:15     2015-03-20    10:15  SolarPartial    \xC3\xA9"
                       "clipse solaire"),
        std::string::npos)
        << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 5);

    // One row per eclipse: the solar one of a single stop, then the lunar one.
    // --count counts eclipses then: the two of these four stops.
    const testing::CliRun events =
        run_cli("eclipses --from '2015-03-20 09:45' --count 2 --events --format csv");
    ASSERT_EQ(events.exit_code, 0) << events.err;
    const auto event_rows = testing::csv_rows(events.out);
    ASSERT_EQ(event_rows.size(), 3u);
    EXPECT_EQ(event_rows[0][0], "family");
    EXPECT_EQ(event_rows[1][0] + " " + event_rows[1][1] + " " + event_rows[1][2],
              "solar SolarPartial 1");
    EXPECT_EQ(event_rows[2][0] + " " + event_rows[2][2] + " " + event_rows[2][8],
              "lunar 4 2015-04-04");  // whole, though --count 4 stops cut it at three
}

TEST(CliEclipsesTest, WithoutFromStartsTodayAt13) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[32];
    std::strftime(today, sizeof today, "%Y-%m-%d 13:00", &local);
    const testing::CliRun plain = run_cli("eclipses --count 3 --format csv");
    const testing::CliRun dated =
        run_cli(std::string("eclipses --count 3 --format csv --from '") + today + "'");
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, dated.out);
}

TEST(CliEclipsesTest, BadInputIsOneLineOnStandardErrorAndNothingElse) {
    const char* bad[] = {
        "eclipses --from 2027-13-01",
        "eclipses --from 2027-02-32",
        "eclipses --from 'next tuesday'",
        "eclipses --from 30000-01-01",
        "eclipses --count 0",
        "eclipses --count -2",
        "eclipses --count many",
        "eclipses --from 2027-01-01 --to 2026-12-31",
        "eclipses --from 2027-01-01 --to 2027-01-02 --backward",
        "eclipses --from 2027-01-01 --to 2028-01-01 --count 3",
        "eclipses --format xml",
        "eclipses --colour",
        "eclipses extra",
        "",
    };
    for (const char* arguments : bad) {
        const testing::CliRun run = run_cli(arguments);
        EXPECT_EQ(run.exit_code, kExitUsage) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        ASSERT_FALSE(run.err.empty()) << arguments;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << arguments << ": " << run.err;
        EXPECT_EQ(run.err.rfind("ulmclock-cli: ", 0), 0u) << arguments << ": " << run.err;
    }
}

TEST(CliEclipsesTest, AReaderThatGoesAwayEndsTheListingQuietly) {
    // Two thousand years of stops, megabytes of text; the reader takes one line.
    const testing::CliRun run =
        run_cli("eclipses --from 1000-01-01 --to 2999-12-31 --format csv", "head -n 1");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
}

TEST(CliEclipsesTest, HelpAndVersion) {
    const testing::CliRun help = run_cli("eclipses --help");
    EXPECT_EQ(help.exit_code, 0);
    for (const char* option : {"--from", "--to", "--count", "--backward", "--format", "--events"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const testing::CliRun tool_help = run_cli("--help");
    EXPECT_EQ(tool_help.exit_code, 0);
    EXPECT_NE(tool_help.out.find("eclipses"), std::string::npos);
    const testing::CliRun version = run_cli("--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("ulmclock-cli ") + kVersion + "\n");
}

}  // namespace
}  // namespace ulm::cli
