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
// 12, day 1 to 31, time 00:00 to 24:00.
struct EpochText {
    std::string year, month, day, time;  // e.g. "-584", "5", "28", "9:30"
    double year_value = 0;
    int month_value = 0, day_value = 0, hours_value = 0, minutes_value = 0;
};
// Throws UsageError, naming the text and what is wrong, for anything else.
EpochText parse_epoch(const std::string& text);

// The day count of an epoch exactly as the clock's dialog makes it from the same answers, with
// one difference: the dialog cannot take year 0 (it keeps today's year), here year 0 is the
// astronomical year 0, 1 BC.
double epoch_day_count(const EpochText& epoch);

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
