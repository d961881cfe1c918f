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
    };
    for (const Case& c : cases) {
        const EpochText e = parse_epoch(c.text);
        EXPECT_EQ(e.year, c.year) << c.text;
        EXPECT_EQ(e.month, c.month) << c.text;
        EXPECT_EQ(e.day, c.day) << c.text;
        EXPECT_EQ(e.time, c.time) << c.text;
    }
    const EpochText e = parse_epoch("-584-5-28 9:30");
    EXPECT_EQ(e.year_value, -584);
    EXPECT_EQ(e.month_value, 5);
    EXPECT_EQ(e.day_value, 28);
    EXPECT_EQ(e.hours_value, 9);
    EXPECT_EQ(e.minutes_value, 30);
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
                         "2027-02-06 09:60",
                         "2027-02-06 09:5",
                         "2027/02/06",
                         "+2027-02-06",
                         "2027-02-06 09:00x",
                         "1e5-01-01",
                         "--5-01-01",
                         "1234567890123456-01-01"};
    for (const char* text : bad) {
        try {
            parse_epoch(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const UsageError& e) {
            EXPECT_NE(e.message.find(text), std::string::npos) << e.message;
        }
    }
}

}  // namespace
}  // namespace ulm::cli
