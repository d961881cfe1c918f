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

// Adds every command to the application (cli/commands.cpp).
void register_commands(CLI::App& app);

}  // namespace ulm::cli
