// Epochs as the command line takes them: what parses into which dialog answers, and what is
// refused with a message.
#include <gtest/gtest.h>

#include "cli/commands.h"

namespace ulm::cli {
namespace {

TEST(CliEpochTest, ParsesIntoTheDialogsAnswers) {
    struct Case {
        const char* text;
        const char* year;
        const char* month;
        const char* day;
        const char* time;
    };
    const Case cases[] = {
        // Typed without leading zeros: the dialog's number fields refuse them.
        {"2027-02-06 09:00", "2027", "2", "6", "09:00"},
        {"-0584-05-08", "-584", "5", "8", "13:00"},
        {"2027-2-6 9:00", "2027", "2", "6", "9:00"},
        {"-584-5-28 24:00", "-584", "5", "28", "24:00"},
        {"0-1-1T00:00", "0", "1", "1", "00:00"},
        {"2015-03-20", "2015", "3", "20", "13:00"},
        {"123456789012345-12-31 23:59", "123456789012345", "12", "31", "23:59"},
        // The dialog's time rules: minutes past 59 count on.
        {"2027-02-05 23:60", "2027", "2", "5", "23:60"},
        {"2027-02-05 12:75", "2027", "2", "5", "12:75"},
    };
    for (const Case& c : cases) {
        const EpochText e = parse_epoch(c.text, kDialogYears);
        EXPECT_EQ(e.year, c.year) << c.text;
        EXPECT_EQ(e.month, c.month) << c.text;
        EXPECT_EQ(e.day, c.day) << c.text;
        EXPECT_EQ(e.time, c.time) << c.text;
    }
    const EpochText e = parse_epoch("-584-5-28 9:30", kListYears);
    EXPECT_EQ(e.year_value, -584);
    EXPECT_EQ(e.month_value, 5);
    EXPECT_EQ(e.day_value, 28);
    EXPECT_EQ(e.minute_of_day, 9 * 60 + 30);
    EXPECT_EQ(parse_epoch("2027-02-05 12:75", kListYears).minute_of_day, 13 * 60 + 15);
    // The dialog's year field holds a single: 39 digits below 3.4e38 are a year there.
    EXPECT_EQ(parse_epoch("-340282346638528859811704183484516925439-1-1", kDialogYears).year,
              "-340282346638528859811704183484516925439");
}

// Minutes of the calendar, as --to and the rows of a list are compared: a day past the end of a
// short month and a time past midnight count on, as the dialog counts them.
TEST(CliEpochTest, MinutesCountOnAsTheDialogCounts) {
    EXPECT_EQ(days_from_civil(0, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 1, 1), 730485);
    EXPECT_EQ(days_from_civil(-1, 12, 31), -1);
    EXPECT_EQ(days_from_civil(0, 3, 1), 60);  // year 0 is a leap year
    for (const std::int64_t days :
         {std::int64_t{-7305000}, std::int64_t{-1}, std::int64_t{0}, std::int64_t{59},
          std::int64_t{60}, std::int64_t{730485}, std::int64_t{7305000}}) {
        const CivilDate d = civil_from_days(days);
        EXPECT_EQ(days_from_civil(d.year, d.month, d.day), days) << days;
    }
    const auto minutes = [](const char* text) {
        return epoch_minutes(parse_epoch(text, kListYears));
    };
    EXPECT_EQ(minutes("2027-02-31 24:00"), minutes("2027-03-04 00:00"));
    EXPECT_EQ(minutes("2027-02-05 23:60"), minutes("2027-02-06 00:00"));
    EXPECT_EQ(minutes("2027-02-06 1:75"), minutes("2027-02-06 02:15"));
    EXPECT_EQ(minutes("-20000-01-01 00:00"), days_from_civil(-20000, 1, 1) * 1440);
}

TEST(CliEpochTest, RefusesWhatTheDialogCouldNotMean) {
    const char* bad[] = {"",
                         "2027",
                         "2027-02",
                         "2027-13-01 09:00",
                         "2027-0-1",
                         "2027-02-32",
                         "2027-02-00",
                         "2027-02-06 24:01",
                         "2027-02-06 9",
                         "2027-02-06 23:61",
                         "2027-02-06 123:00",
                         "2027-02-06 09:5",
                         "2027/02/06",
                         "+2027-02-06",
                         "2027-02-06 09:00x",
                         "1e5-01-01",
                         "--5-01-01",
                         "1234567890123456789012345678901234567890-01-01",
                         "340282366920938463463374607431768211456-01-01"};
    for (const char* text : bad) {
        try {
            parse_epoch(text, kDialogYears);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const UsageError& e) {
            EXPECT_NE(e.message.find(text), std::string::npos) << e.message;
        }
    }
    // The lists take the years -20000 to 20000, and say so.
    for (const char* text : {"20001-01-01", "-20001-12-31 24:00", "1234567890123456-01-01"}) {
        try {
            parse_epoch(text, kListYears);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const UsageError& e) {
            EXPECT_NE(e.message.find("-20000 to 20000"), std::string::npos) << e.message;
        }
    }
}

}  // namespace
}  // namespace ulm::cli
