// ulmclock-cli: the entry point. Parses the command line and runs the chosen command.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/output.h"
#include "ulm_version.h"

namespace {

// Help and version go out through the checked standard output, as every command's output does.
int print_help(const CLI::App& app, const CLI::ParseError& e) {
    std::ostringstream text;
    const int code = app.exit(e, text, std::cerr);
    try {
        ulm::cli::StandardOutput out;
        out.put(text.str());
        out.flush();
    } catch (const ulm::cli::ReaderGone&) {
    } catch (const ulm::cli::Failure& failure) {
        std::cerr << "ulmclock-cli: " << failure.message << "\n";
        return ulm::cli::kExitFailure;
    }
    return code;
}

int run(int argc, char** argv) {
    CLI::App app{"The astronomical clock of Ulm from the command line.", "ulmclock-cli"};
    app.set_version_flag("--version", std::string("ulmclock-cli ") + ulm::kVersion);
    app.require_subcommand(1);
    ulm::cli::register_commands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return print_help(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return print_help(app, e);
    } catch (const CLI::CallForVersion& e) {
        return print_help(app, e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "ulmclock-cli: " << e.what() << "\n";
        return ulm::cli::kExitUsage;
    } catch (const ulm::cli::UsageError& e) {
        std::cerr << "ulmclock-cli: " << e.message << "\n";
        return ulm::cli::kExitUsage;
    } catch (const ulm::cli::Failure& e) {
        std::cerr << "ulmclock-cli: " << e.message << "\n";
        return ulm::cli::kExitFailure;
    } catch (const ulm::cli::ReaderGone&) {
        return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away shows as EPIPE at the next write, which ends the command quietly
    // (cli/output.h), instead of a signal that kills the tool.
    std::signal(SIGPIPE, SIG_IGN);
    const int code = run(argc, argv);
    try {
        ulm::cli::finish_standard_output();
    } catch (const ulm::cli::ReaderGone&) {
    } catch (const ulm::cli::Failure& e) {
        std::cerr << "ulmclock-cli: " << e.message << "\n";
        return code != 0 ? code : ulm::cli::kExitFailure;
    }
    return code;
}
