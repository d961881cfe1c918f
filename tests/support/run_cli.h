// Runs the real ulmclock-cli executable (its path comes from the build) with a shell command
// line after the program name; captures standard output, standard error and the exit code.
#pragma once

#include <string>

namespace ulm::testing {

struct CliRun {
    int exit_code = -1;  // -1: did not exit normally
    std::string out, err;
};

// `arguments` is shell text: quote what needs it. `pipe_to`, when given, is a shell command
// that standard output is piped into (its own output is discarded).
CliRun run_cli(const std::string& arguments, const std::string& pipe_to = "");

}  // namespace ulm::testing
