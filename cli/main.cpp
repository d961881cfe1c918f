// ulmclock-cli: the entry point. Parses the command line and runs the chosen command.
#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "ulm_version.h"

int main(int argc, char** argv) {
    CLI::App app{"The astronomical clock of Ulm from the command line.", "ulmclock-cli"};
    app.set_version_flag("--version", std::string("ulmclock-cli ") + ulm::kVersion);
    app.require_subcommand(1);
    ulm::cli::register_commands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "ulmclock-cli: " << e.what() << "\n";
        return ulm::cli::kExitUsage;
    } catch (const ulm::cli::UsageError& e) {
        std::cerr << "ulmclock-cli: " << e.message << "\n";
        return ulm::cli::kExitUsage;
    } catch (const ulm::cli::Failure& e) {
        std::cerr << "ulmclock-cli: " << e.message << "\n";
        return ulm::cli::kExitFailure;
    }
    return 0;
}
