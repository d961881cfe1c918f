// Where ulmclock-cli's output goes: a standard output that cannot be written (a full disk, a
// reader that is gone before the first byte), picture targets of every kind (standard output, a
// FIFO, a symbolic link, a file with its own mode, the longest name, a device), signals during
// the write, and the fast unwatched picture run against the one that draws every step.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "png_read.h"
#include "run_cli.h"
#include "runtime/host.h"

extern char** environ;

namespace ulm::cli {
namespace {

namespace fs = std::filesystem;
using testing::read_whole_file;

// Where the tool's standard output goes.
struct Stdout {
    std::string path;          // opened for writing (a file, a device, a FIFO)
    bool closed_pipe = false;  // a pipe whose reader has gone before the tool starts
};

struct ToolRun {
    int status = -1;  // as waitpid gives it
    std::string err;
    int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

class CliOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ulm_cli_out_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }

    // Starts the tool with `args`; standard error goes to a file of the test.
    pid_t spawn(const std::vector<std::string>& args, const Stdout& out) {
        std::vector<char*> argv;
        std::string tool = ULM_CLI_PATH;
        argv.push_back(tool.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipe_ends[2] = {-1, -1};
        if (out.closed_pipe) {
            EXPECT_EQ(::pipe(pipe_ends), 0);
            posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        const std::string err_path = (dir / "stderr").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The signals the tool must handle start at their defaults, whatever runs the test.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, tool.c_str(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // The reader is gone before the tool writes a byte: only the tool holds the pipe now.
        if (out.closed_pipe) {
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
        }
        return pid;
    }

    ToolRun finish(pid_t pid) {
        ToolRun run;
        ::waitpid(pid, &run.status, 0);
        run.err = read_whole_file((dir / "stderr").string());
        return run;
    }

    ToolRun run_tool(const std::vector<std::string>& args, const Stdout& out) {
        return finish(spawn(args, out));
    }

    // Files in `dir` whose name starts with a dot: a temporary file left behind.
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.') names.push_back(name);
        }
        return names;
    }

    fs::path dir;
};

// Every command, in the forms that write standard output differently.
const std::vector<std::vector<std::string>> kCommands = {
    {"eclipses", "--from", "2027-01-01", "--count", "5"},
    {"eclipses", "--from", "2027-01-01", "--count", "5", "--format", "csv"},
    {"eclipses", "--from", "2027-01-01", "--count", "5", "--format", "json", "--events"},
    {"compare", "--from", "1900", "--to", "2100"},
    {"compare", "--from", "1900", "--to", "2100", "--format", "csv"},
    {"compare", "--from", "1900", "--to", "2100", "--list"},
    {"compare", "--from", "1990", "--to", "2000", "--plot", "-"},
    {"picture", "--at", "2027-02-01 13:00", "--out", "-"},
    {"eclipses", "--help"},
    {"--version"},
};

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

TEST_F(CliOutputTest, AFullDiskIsOneLineAndExitOne) {
    for (const auto& args : kCommands) {
        const ToolRun r = run_tool(args, {"/dev/full"});
        EXPECT_EQ(r.exit_code(), 1) << joined(args);
        EXPECT_EQ(r.err, "ulmclock-cli: cannot write to standard output: No space left on device\n")
            << joined(args);
    }
}

TEST_F(CliOutputTest, AReaderGoneBeforeTheFirstByteEndsTheCommandQuietly) {
    for (const auto& args : kCommands) {
        const ToolRun r = run_tool(args, {"", true});
        EXPECT_TRUE(WIFEXITED(r.status)) << joined(args) << ": killed by signal "
                                         << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0);
        EXPECT_EQ(r.exit_code(), 0) << joined(args);
        EXPECT_EQ(r.err, "") << joined(args);
    }
}

const std::vector<std::string> kPicture = {"picture", "--at", "2027-02-01 13:00", "--out"};

std::vector<std::string> picture_to(const std::string& path) {
    std::vector<std::string> args = kPicture;
    args.push_back(path);
    return args;
}

TEST_F(CliOutputTest, PictureTargetsOfEveryKind) {
    // The reference: a new file in a plain folder.
    const std::string plain = (dir / "plain.png").string();
    ASSERT_EQ(run_tool(picture_to(plain), {"/dev/null"}).exit_code(), 0);
    const std::string png = read_whole_file(plain);
    testing::IndexedPicture picture;
    std::string error;
    ASSERT_TRUE(testing::read_indexed_png(plain, picture, error)) << error;
    EXPECT_EQ(picture.width, 640u);

    {
        SCOPED_TRACE("--out - writes the PNG to standard output");
        const std::string captured = (dir / "stdout").string();
        const ToolRun r = run_tool(picture_to("-"), {captured});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(read_whole_file(captured), png);
        EXPECT_FALSE(fs::exists(dir / "-"));
    }
    {
        SCOPED_TRACE("a FIFO is written in place");
        const fs::path fifo = dir / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto reader = std::async(std::launch::async, [&] { return read_whole_file(fifo); });
        const ToolRun r = run_tool(picture_to(fifo.string()), {"/dev/null"});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(reader.get(), png);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    }
    {
        SCOPED_TRACE("a symbolic link is followed: its file is replaced, the link stays");
        fs::create_directories(dir / "sub");
        std::ofstream(dir / "sub" / "old.png") << "old";
        fs::create_symlink("sub/old.png", dir / "link.png");  // relative to the link's folder
        const ToolRun r = run_tool(picture_to((dir / "link.png").string()), {"/dev/null"});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
        EXPECT_EQ(read_whole_file((dir / "sub" / "old.png").string()), png);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1);
    }
    {
        SCOPED_TRACE("a link to a file not there yet makes the file");
        fs::create_symlink(dir / "made.png", dir / "dangling.png");
        const ToolRun r = run_tool(picture_to((dir / "dangling.png").string()), {"/dev/null"});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
        EXPECT_EQ(read_whole_file((dir / "made.png").string()), png);
    }
    {
        SCOPED_TRACE("a replaced file keeps its permission bits");
        const fs::path secret = dir / "secret.png";
        std::ofstream(secret) << "old";
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
        const ToolRun r = run_tool(picture_to(secret.string()), {"/dev/null"});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(read_whole_file(secret.string()), png);
        EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    {
        SCOPED_TRACE("the longest name the file system takes");
        const fs::path longest = dir / (std::string(251, 'p') + ".png");
        const ToolRun r = run_tool(picture_to(longest.string()), {"/dev/null"});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(read_whole_file(longest.string()), png);
    }
    {
        SCOPED_TRACE("a full device: one line of the tool's own, the device untouched");
        const ToolRun r = run_tool(picture_to("/dev/full"), {"/dev/null"});
        EXPECT_EQ(r.exit_code(), 1);
        EXPECT_EQ(r.err, "ulmclock-cli: cannot write /dev/full: No space left on device\n");
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    EXPECT_EQ(hidden_files(), std::vector<std::string>{});
}

TEST_F(CliOutputTest, ATargetThatCannotBeWrittenFailsBeforeAnyWork) {
    struct Case {
        std::string path;
        int exit_code;
        std::string message;  // after "ulmclock-cli: "
    };
    const std::string missing = (dir / "missing" / "p.png").string();
    fs::create_directories(dir / "folder.png");
    const std::string folder = (dir / "folder.png").string();
    const Case cases[] = {
        {missing, 1, "cannot write " + missing + ": No such file or directory"},
        {folder, 1, "cannot write " + folder + ": Is a directory"},
        {"", 2, "the picture's path is empty (use - for standard output)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A thousand stops would take a while: the refusal comes first.
        const auto start = std::chrono::steady_clock::now();
        const ToolRun r =
            run_tool({"picture", "--at", "2027-02-01 13:00", "--stop", "1000", "--out", c.path},
                     {"/dev/null"});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exit_code(), c.exit_code);
        EXPECT_EQ(r.err, "ulmclock-cli: " + c.message + "\n");
        // The clock never ran: far under the thousand stops' run, whatever the load.
        EXPECT_LT(seconds, 1.0 * kBuildSlowdown);
    }
    EXPECT_EQ(hidden_files(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(dir / "folder.png"));
}

TEST_F(CliOutputTest, ASignalDuringTheWriteLeavesNoTemporaryFile) {
    const fs::path target = dir / "p.png";
    std::ofstream(target) << "old";
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        // The temporary file exists from the check of the target to the rename, all through the
        // run of the clock to its thousandth stop.
        const pid_t pid = spawn(
            {"picture", "--at", "2027-02-01 13:00", "--stop", "1000", "--out", target.string()},
            {"/dev/null"});
        const bool seen = HostedRun::wait_until([&] { return !hidden_files().empty(); },
                                                std::chrono::seconds(30 * kBuildSlowdown),
                                                std::chrono::microseconds(200));
        ::kill(pid, signal_number);
        const ToolRun r = finish(pid);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(WIFSIGNALED(r.status)) << "the run ended before the signal: " << r.status;
        EXPECT_EQ(WTERMSIG(r.status), signal_number);
        EXPECT_EQ(hidden_files(), std::vector<std::string>{});
        EXPECT_EQ(read_whole_file(target.string()), "old");
    }
}

// The unwatched run that picture makes leaves most steps undrawn and answers without pauses;
// its pages must be the ones of the run that draws every step.
TEST(CliPictureTest, TheFastRunMakesTheSamePagesAsTheFullOne) {
    struct Case {
        const char* epoch;
        int stop;
        bool backward;
    };
    const Case cases[] = {
        {"2027-02-01 13:00", 1, false}, {"2027-01-01 13:00", 6, false},
        {"1900-06-01 00:00", 3, true},  {"-584-05-28 09:30", 2, false},
        {"2015-03-20 09:45", 1, false},  // stops at the first step
        {"2024-04-08 18:00", 0, false},  // the dial after the dialog, no animation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.epoch) + " stop " + std::to_string(c.stop));
        const EpochText epoch = parse_epoch(c.epoch, kDialogYears);
        const auto fast = picture_page(epoch, c.stop, c.backward, false);
        const auto full = picture_page(epoch, c.stop, c.backward, true);
        ASSERT_EQ(fast->width, full->width);
        ASSERT_EQ(fast->height, full->height);
        const std::size_t size = std::size_t{fast->width} * fast->height;
        EXPECT_TRUE(std::equal(fast->pixels, fast->pixels + size, full->pixels));
        EXPECT_TRUE(std::equal(fast->palette, fast->palette + 16, full->palette));
        EXPECT_EQ(fast->cursor_row, full->cursor_row);
        EXPECT_EQ(fast->cursor_col, full->cursor_col);
    }
}

}  // namespace
}  // namespace ulm::cli
