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
#include <string>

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

// Adds every command to the application (cli/commands.cpp).
void register_commands(CLI::App& app);

// The commands, one file each.
void register_picture(CLI::App& app);  // cli/picture.cpp

}  // namespace ulm::cli
