// ulmclock-cli: the entry point. Parses the command line and runs the chosen command.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "ulm_version.h"

namespace {

// --help with at least two blanks between an option's name and its text, however long the name:
// CLI11 runs a name that is one column short of the text column straight into the text.
class HelpFormatter final : public CLI::Formatter {
  public:
    std::string make_option_opts(const CLI::Option* opt) const override {
        return CLI::Formatter::make_option_opts(opt) + " ";
    }
};

std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The first argument names the command; one that is no command is answered with the nearest
// command's name instead of CLI11's "A subcommand is required".
bool known_command(const CLI::App& app, const std::string& word) {
    if (word.empty() || word[0] == '-') return true;  // an option: CLI11 answers it
    std::string nearest;
    std::size_t best = word.size();
    std::string names;
    const std::function<bool(const CLI::App*)> every = [](const CLI::App*) { return true; };
    for (const CLI::App* command : app.get_subcommands(every)) {
        const std::string& name = command->get_name();
        if (name == word) return true;
        names += (names.empty() ? "" : ", ") + name;
        const std::size_t d = edit_distance(word, name);
        if (d < best) {
            best = d;
            nearest = name;
        }
    }
    std::cerr << "ulmclock-cli: " << ulm::cli::quoted_text(word) << " is not a command; ";
    if (!nearest.empty() && best <= std::max<std::size_t>(2, word.size() / 3)) {
        std::cerr << "did you mean '" << nearest << "'?\n";
    } else {
        std::cerr << "the commands are " << names << "\n";
    }
    return false;
}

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
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(32);
    app.set_version_flag("--version", std::string("ulmclock-cli ") + ulm::kVersion);
    app.require_subcommand(1);
    app.footer("See ulmclock-cli COMMAND --help and the manual page ulmclock-cli(1).");
    ulm::cli::register_commands(app);
    if (argc > 1 && !known_command(app, argv[1])) return ulm::cli::kExitUsage;

    // Every message may hold what was typed: control characters are written as escapes.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return print_help(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return print_help(app, e);
    } catch (const CLI::CallForVersion& e) {
        return print_help(app, e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "ulmclock-cli: " << ulm::cli::escaped(e.what()) << "\n";
        return ulm::cli::kExitUsage;
    } catch (const ulm::cli::UsageError& e) {
        std::cerr << "ulmclock-cli: " << ulm::cli::escaped(e.message) << "\n";
        return ulm::cli::kExitUsage;
    } catch (const ulm::cli::Failure& e) {
        std::cerr << "ulmclock-cli: " << ulm::cli::escaped(e.message) << "\n";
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
