// ulmclock-cli: the clock's eclipse list, pictures and a comparison with the real sky, from the
// command line, on the same core library as the window program.
//
// Owns
//   - The command-line front end: arguments (CLI11), output formats, exit codes. Each command
//     lives in its own file and adds itself to the application through one register function.
//
// Threads
//   Single-threaded, except where a command runs the clock program on the headless runtime.
//
// Exit codes
//   0 success, 1 a failure while doing the work (a file that cannot be written), 2 bad usage
//   (one line on standard error, nothing on standard output).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "screen/screen.h"

namespace ulm::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by a command's action for bad input found after parsing (an epoch that does not parse,
// a range the wrong way round): main prints the message and exits with kExitUsage.
struct UsageError {
    std::string message;
};

// Thrown by a command's action when the work itself fails (a file that cannot be written, a run
// of the clock program that does not get where it should): main prints the message and exits
// with kExitFailure.
struct Failure {
    std::string message;
};

// An epoch as the user gives it on the command line, 'Y-M-D HH:MM' (also 'Y-M-D', which means
// 13:00, the dialog's default time, and 'H:MM'). The year is astronomical and may be negative
// (year 0 is 1 BC); month, day and time are Greenwich calendar values. The texts are the answers
// the clock's epoch dialog would be given; the numbers are the same values, checked: month 1 to
// 12, day 1 to 31, and the time as the dialog reads it, hours plus minutes / 60, at most 24 hours
// (so 23:60 is 24:00 and 12:75 is 13:15).
struct EpochText {
    std::string year, month, day, time;  // e.g. "-584", "5", "28", "9:30"
    double year_value = 0;
    int month_value = 0, day_value = 0;
    int minute_of_day = 0;  // 0 to 1440: hours * 60 + minutes, as the time reads
};

// The years a command takes in an epoch: a whole number from `first` to `last`, and how the
// messages and the help name that range.
struct EpochYears {
    double first, last;
    std::string described;  // "-20000 to 20000"
};
// The years of the eclipse listings: a little inside what the clock can count
// (kCatalogueDayLimit), the same for --from, --to and the rows a list reaches.
extern const EpochYears kListYears;
// The years the clock's dialog takes: any whole number the year field holds as a single.
extern const EpochYears kDialogYears;

// The one epoch parser of every command. Throws UsageError, naming the text as typed (quoted)
// and what is wrong, for anything else.
EpochText parse_epoch(const std::string& text, const EpochYears& years);

// A whole year as `option` takes it, `first` to `last`; UsageError naming the text as typed.
std::int64_t parse_year(const std::string& option, const std::string& text, std::int64_t first,
                        std::int64_t last);

// The epoch as minutes of the proleptic Gregorian calendar (0 is 1 January of year 0, 00:00),
// the day beyond the end of a short month and the time past midnight counted on as the dialog
// counts them: '2027-02-31 24:00' is the minute of '2027-03-04 00:00'.
std::int64_t epoch_minutes(const EpochText& epoch);
// The same count for a calendar date and a time of day.
std::int64_t calendar_minutes(std::int64_t year, int month, int day, int minute_of_day);
// Days since 1 January of year 0 and back: the proleptic Gregorian calendar, exact for any year
// (a day past the end of the month counts on into the next). The one calendar of the tool: the
// dial's.
std::int64_t days_from_civil(std::int64_t year, int month, int day);
// 1 January 1970 in that count.
inline constexpr std::int64_t kDayOfUnixEpoch = 719528;
struct CivilDate {
    std::int64_t year;
    int month, day;
};
CivilDate civil_from_days(std::int64_t days);

// `text` in single quotes, for a message: control characters written as escapes (\n, \x1b),
// so that nothing typed reaches the terminal as a control sequence.
std::string quoted_text(const std::string& text);
// The same escapes without the quotes, for a whole message that holds typed text.
std::string escaped(const std::string& text);

// The day count of an epoch exactly as the clock's dialog makes it from the same answers, with
// one difference: the dialog cannot take year 0 (it keeps today's year), here year 0 is the
// astronomical year 0, 1 BC.
double epoch_day_count(const EpochText& epoch);

// An option given with an empty value is bad usage (CLI11 would take it as the default).
void refuse_empty(const CLI::Option* option, const std::string& value);

// ulmclock-cli eclipses (cli/eclipses.cpp).
void register_eclipses(CLI::App& app);

// Adds every command to the application (cli/commands.cpp).
void register_commands(CLI::App& app);

// `compare`: the clock's eclipses beside the real ones (cli/compare.cpp).
void register_compare(CLI::App& app);
// The commands, one file each.
void register_picture(CLI::App& app);  // cli/picture.cpp

// The page `picture` writes, the prompt still on it: the clock program run without a window up
// to the dial after the epoch dialog (stop 0) or the stop-th stop of its animation. Unless
// `every_step_drawn`, the run leaves out the pictures of the steps no prompt shows and answers
// without a person's pauses; the page is the same. Throws Failure when the program does not get
// there.
std::unique_ptr<ScreenImage> picture_page(const EpochText& epoch, int stop, bool backward,
                                          bool every_step_drawn);

}  // namespace ulm::cli
