// ulmclock-cli from the shell, as a user types it: each command line with the exit code and
// what must (and must not) stand on standard output and standard error. One table covers what
// the options mean (--to, --count, the years a list covers, the epoch rules of every command),
// bad usage, the messages and the help; a second test runs a listing far longer than the memory
// it is given.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "run_cli.h"

namespace ulm::cli {
namespace {

using testing::run_cli;

// The address space the streaming test allows the tool: its program, libraries and one row at
// a time fit with room to spare.
constexpr long kAddressSpaceKb = 100 * 1024;

struct Case {
    std::string arguments;  // shell text after the program name
    int exit_code;
    std::vector<std::string> out_has, out_lacks, err_has, err_lacks;
};

TEST(CliCommandLineTest, ArgumentsGiveTheirExitCodeAndOutput) {
    const std::string png = ::testing::TempDir() + "ulm_cli_line_" + std::to_string(getpid());
    const std::string far_png = png + "_far.png";
    const Case cases[] = {
        // --to compares what a row shows: the stop printed 2027-02-06 09:00 is in a list to
        // that epoch, though its day count lies a little past it; a minute earlier it is not.
        {"eclipses --from 2027-01-01 --to '2027-02-06 09:00' --format csv",
         0,
         {"2027-02-06,09:00,SolarTotal"},
         {"09:30"},
         {},
         {"ulmclock-cli"}},
        {"eclipses --from 2027-01-01 --to '2027-02-06 08:59' --format csv",
         0,
         {"step,day_count"},
         {"2027-02-06"},
         {},
         {"ulmclock-cli"}},
        // Backwards, the stop the dial prints as 24:00 on 2026-08-27 is in a list to that epoch
        // (and to the same instant written as the next day's 00:00). Its ISO columns give the
        // next day at 00:00; the dial's columns keep the dial's text.
        {"eclipses --from 2026-09-01 --backward --to '2026-08-27 24:00' --format csv",
         0,
         {"\"27. 8.2026\",\" 24: 0\",2026-08-28,00:00,"},
         {",24:00,"},
         {},
         {"ulmclock-cli"}},
        {"eclipses --from 2026-09-01 --backward --to '2026-08-28 00:00' --format json",
         0,
         {"\"dial_time\": \" 24: 0\", \"date\": \"2026-08-28\", \"time\": \"00:00\""},
         {"24:00"},
         {},
         {}},
        // With --events, --count counts eclipses and each is whole: the solar eclipse of
        // 2027-02-06 has four stops, to 10:30, also when --to falls inside it.
        {"eclipses --from 2027-01-01 --count 1 --events --format csv",
         0,
         {"solar,SolarTotal,4,", ",2027-02-06,10:30,"},
         {"lunar"},
         {},
         {"ulmclock-cli"}},
        {"eclipses --from 2027-01-01 --to '2027-02-06 09:30' --events --format csv",
         0,
         {"solar,SolarTotal,4,", ",2027-02-06,10:30,"},
         {"lunar"},
         {},
         {}},
        {"eclipses --from 2027-01-01 --count 3 --events",
         0,
         {"2027-02-06    09:00", "2027-02-21", "2027-07-18"},
         {"2027-08-02"},
         {},
         {}},
        // A list covers exactly the years the command takes and says when it runs out of them.
        {"eclipses --from 20000-12-01 --count 50 --format csv",
         0,
         {"20000-12-"},
         {"20001-"},
         {"ulmclock-cli: the list ends at the end of the years it covers (-20000 to 20000)"},
         {}},
        {"eclipses --from -20000-02-01 --backward --count 50 --events",
         0,
         {"-20000-01-"},
         {"-20001-"},
         {"ulmclock-cli: the list ends at the start of the years it covers (-20000 to 20000) "
          "after 2 eclipses"},
         {}},
        {"eclipses --from 20000-01-01 --to 20001-01-01",
         kExitUsage,
         {},
         {"step"},
         {"'20001-01-01': the year must be -20000 to 20000"},
         {}},
        // One epoch parser with the dialog's time rules everywhere, each command its years.
        {"eclipses --from '2027-02-05 23:60' --count 1 --format csv",
         0,
         {"2027-02-06,09:00"},
         {},
         {},
         {"ulmclock-cli"}},
        {"eclipses --from '2027-02-06 8:75' --count 1 --format csv",
         0,
         {"2027-02-06,09:45"},
         {},
         {},
         {}},
        {"eclipses --from '2027-02-06 23:99'",
         kExitUsage,
         {},
         {"step"},
         {"'2027-02-06 23:99': the time must be 00:00 to 24:00"},
         {}},
        {"eclipses --from 123456-01-01",
         kExitUsage,
         {},
         {},
         {"'123456-01-01': the year must be -20000 to 20000"},
         {}},
        {"picture --at 1234567890123456789012345678901234567890-01-01 --out " + png,
         kExitUsage,
         {},
         {},
         {"the year must be a whole number below 3.4e38 in size"},
         {}},
        {"picture --at 1000000000000-01-01 --stop 1 --out " + png,
         kExitFailure,
         {},
         {},
         {"no animation step is possible at '1000000000000-01-01'"},
         {}},
        {"picture --at 100000000000000-01-01 --out " + far_png,
         0,
         {},
         {},
         {"the clock cannot compute its hands at '100000000000000-01-01'"},
         {}},
        {"compare --from 3001 --to 3001",
         kExitUsage,
         {},
         {},
         {"bad year '3001' for --from: the year must be -1999 to 3000"},
         {}},
        // Empty values are bad usage, checked before any work.
        {"eclipses --from ''", kExitUsage, {}, {"step"}, {"--from needs a value"}, {}},
        {"eclipses --to ''", kExitUsage, {}, {"step"}, {"--to needs a value"}, {}},
        {"compare --from '' --to 2000", kExitUsage, {}, {"family"}, {"bad year ''"}, {}},
        {"compare --from 1999 --to 2000 --plot ''",
         kExitUsage,
         {},
         {"family"},
         {"the picture's path is empty"},
         {}},
        {"picture --at 2027-02-01 --out ''",
         kExitUsage,
         {},
         {},
         {"the picture's path is empty"},
         {}},
        // Messages quote the value as typed, control characters escaped.
        {"eclipses --from \"$(printf '\\033[31m2027')\"",
         kExitUsage,
         {},
         {},
         {"bad epoch '\\x1b[31m2027'"},
         {"\x1b"}},
        {"compare --from 9999999999999999999 --to 2000",
         kExitUsage,
         {},
         {},
         {"'9999999999999999999'"},
         {"9223372036854775807"}},
        {"eclipses --format \"$(printf 'x\\ty')\"", kExitUsage, {}, {}, {"x\\ty"}, {"\t"}},
        // A mistyped command is named, with the nearest one.
        {"eclipse --count 1",
         kExitUsage,
         {},
         {},
         {"ulmclock-cli: 'eclipse' is not a command; did you mean 'eclipses'?\n"},
         {}},
        {"pictures", kExitUsage, {}, {}, {"did you mean 'picture'?"}, {}},
        {"frobnicate",
         kExitUsage,
         {},
         {},
         {"'frobnicate' is not a command; the commands are eclipses, picture, compare"},
         {}},
        // The help states each command's years and how --to and --count count.
        {"eclipses --help",
         0,
         {"years -20000 to 20000", "23:60 is 24:00", "not past it", "eclipses with --events"},
         {},
         {},
         {}},
        {"picture --help", 0, {"below 3.4e38"}, {}, {}, {}},
        {"compare --help", 0, {"-1999 to 3000"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const testing::CliRun run = run_cli(c.arguments);
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        for (const std::string& s : c.out_has) EXPECT_NE(run.out.find(s), std::string::npos) << s;
        for (const std::string& s : c.out_lacks) EXPECT_EQ(run.out.find(s), std::string::npos) << s;
        for (const std::string& s : c.err_has) {
            EXPECT_NE(run.err.find(s), std::string::npos) << s << "\nstderr: " << run.err;
        }
        for (const std::string& s : c.err_lacks) EXPECT_EQ(run.err.find(s), std::string::npos) << s;
        // Whatever goes wrong is one line.
        if (c.exit_code != 0) {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
    }
    // The far picture was written all the same.
    EXPECT_FALSE(testing::read_whole_file(far_png).empty());
    std::remove(far_png.c_str());
    std::remove(png.c_str());
}

// The same instant written two ways by the dialog's rules gives the same list.
TEST(CliCommandLineTest, TimesPastFiftyNineMinutesCountOn) {
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {{"2027-02-05 23:60", "2027-02-06 00:00"},
                 {"2027-01-10 12:75", "2027-01-10 13:15"},
                 {"2027-02-31 24:00", "2027-03-04 00:00"}};
    for (const auto& p : pairs) {
        const std::string common = " --count 2 --format csv --events";
        const testing::CliRun a = run_cli("eclipses --from '" + std::string(p.a) + "'" + common);
        const testing::CliRun b = run_cli("eclipses --from '" + std::string(p.b) + "'" + common);
        ASSERT_EQ(a.exit_code, 0) << a.err;
        EXPECT_EQ(a.out, b.out) << p.a;
    }
}

// Every option line of every --help keeps its name apart from its text: two blanks between
// them, or the text on the lines below. (CLI11 ran a name one column short of the text column
// into the text: "--to TEXT Excludes: --count List the stops ...".)
TEST(CliCommandLineTest, HelpSeparatesOptionNamesFromTheirText) {
    for (const char* command : {"", "eclipses ", "picture ", "compare "}) {
        const testing::CliRun help = run_cli(std::string(command) + "--help");
        ASSERT_EQ(help.exit_code, 0) << command;
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; start < help.out.size(); start = end + 1) {
            end = help.out.find('\n', start);
            if (end == std::string::npos) end = help.out.size();
            lines.push_back(help.out.substr(start, end - start));
        }
        int options = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("  -", 0) != 0) continue;
            ++options;
            const bool gap = lines[i].find("  ", 2) != std::string::npos;
            const bool text_below = i + 1 < lines.size() && lines[i + 1].rfind("   ", 0) == 0;
            EXPECT_TRUE(gap || text_below) << command << "--help: " << lines[i];
        }
        EXPECT_GT(options, 0) << command;
    }
}

// The whole list of the years -20000 to 20000 as JSON under an address-space limit far below
// what holding it takes (built whole before writing, it needed over 350 MB; the first rows of
// a list to the end of the years over 200 MB). The first rows must come while the tool is still
// writing: the rest of the list is megabytes, more than the pipe holds, so the tool cannot have
// finished when the reader has them. The reader then goes away, which ends the tool quietly.
TEST(CliCommandLineTest, ALongListingStreamsInAFixedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can hold it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can hold it";
#endif
#endif
    const std::string err = ::testing::TempDir() + "ulm_cli_stream_" + std::to_string(getpid());
    const std::string command =
        std::string("ulimit -v ") + std::to_string(kAddressSpaceKb) + " && exec '" + ULM_CLI_PATH +
        "' eclipses --from -20000-01-01 --count 1000000000 --format json 2>'" + err + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    char buffer[4096];
    while (lines.size() < 3 && std::fgets(buffer, sizeof buffer, pipe)) lines.push_back(buffer);
    const int status = pclose(pipe);
    const std::string errors = testing::read_whole_file(err);
    std::remove(err.c_str());
    ASSERT_EQ(lines.size(), 3u) << errors;
    EXPECT_EQ(lines[0], "[\n");
    EXPECT_EQ(lines[1].rfind(" {\"step\": ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("\"date\": \"-20000-01-"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind(" {\"step\": ", 0), 0u) << lines[2];
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace ulm::cli
