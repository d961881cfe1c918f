// ulmclock-cli picture against the clock program in the headless host: the PNG, decoded with
// libpng and mapped through its own palette, is the frame the host shows at the same prompt,
// pixel for pixel. The host is driven by reading its screen, not by the command's prompt count,
// so the two roads to the moment are independent.
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "clock/clock.h"
#include "host.h"
#include "png_read.h"

namespace ulm {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessHost;
using testing::IndexedPicture;

const std::string kChoice =
    "N = nouvel entr\x82"
    "e, A = animation vers prochaine \x82"
    "clipse? ";
const std::string kStop = "S = STOP, ENTER = weiter? ";

// Runs `ulmclock-cli picture ARGS` in this process, as main would.
void run_command(std::vector<std::string> args) {
    CLI::App app;
    cli::register_picture(app);
    args.insert(args.begin(), {"ulmclock-cli", "picture"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    app.parse(static_cast<int>(argv.size()), argv.data());
}

int thread_count() {
    int n = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("ulm_picture_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    IndexedPicture read_picture(const std::filesystem::path& path) {
        IndexedPicture picture;
        std::string error;
        EXPECT_TRUE(testing::read_indexed_png(path.string(), picture, error)) << error;
        return picture;
    }

    std::filesystem::path dir;
};

// Drives the real program in the host the way a person does, reading the screen.
class Typist {
  public:
    explicit Typist(HeadlessHost& host) : host_(host) {}

    void answer(const std::string& text) { ASSERT_TRUE(host_.answer(text)) << text; }
    bool shows(int row, int col, const std::string& text) {
        return host_.wait_for_text(row, col, text);
    }
    // From the introduction to the choice prompt under the dial.
    void to_the_dial(const std::string& year, const std::string& month, const std::string& day,
                     const std::string& time) {
        ASSERT_TRUE(shows(29, 10, "Tiper la touche *Enter* pour d\x82marrer? "));
        answer("");
        ASSERT_TRUE(shows(2, 10, "Ann\x82"));
        answer(year);
        ASSERT_TRUE(shows(5, 10, "Mois"));
        answer(month);
        ASSERT_TRUE(shows(7, 10, "Jour"));
        answer(day);
        ASSERT_TRUE(shows(9, 10, "Heure GMT HH:MM (13:00)? "));
        answer(time);
        ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = continuer? "));
        answer("");
        ASSERT_TRUE(shows(29, 2, kChoice));
    }
    // From the choice prompt to the N-th eclipse stop. Consecutive stops show the same prompt,
    // so a stop counts as new once the date and time above it have changed.
    void to_stop(int n, const std::string& direction) {
        answer("A");
        ASSERT_TRUE(shows(2, 1, " + = avenir, - = pass\x82"));
        answer(direction);
        std::string last;
        for (int k = 1; k <= n; ++k) {
            ASSERT_TRUE(host_.wait_until([&] {
                return host_.screen_text(29, 2, static_cast<int>(kStop.size())) == kStop &&
                       moment() != last;
            })) << "stop "
                << k;
            last = moment();
            if (k < n) answer("");
        }
    }
    std::string moment() { return host_.screen_text(3, 1, 11) + host_.screen_text(4, 1, 6); }

  private:
    HeadlessHost& host_;
};

// Compares the host's frame with the picture until they agree or the deadline passes. The frame
// shows the input cursor, the full cell at `cursor_col` of row 29 inverted with colour 15; the
// picture has none. With `blank_prompt` the picture's row 29 is background from its left edge up
// to the cursor, and only there it may differ from the frame.
std::string frame_mismatch(HeadlessHost& host, const IndexedPicture& picture, int scale,
                           int cursor_col, bool blank_prompt) {
    std::string why;
    const bool same = host.wait_until([&] {
        const FrameCopy frame = host.newest_frame();
        if (frame.width * scale != static_cast<int>(picture.width) ||
            frame.height * scale != static_cast<int>(picture.height)) {
            why = "sizes differ";
            return false;
        }
        int differing = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * scale) * picture.width +
                                       static_cast<std::size_t>(x) * scale;
                int index = picture.pixels[at];
                // Each pixel a whole block: its last corner holds the same index.
                if (picture.pixels[at + (scale - 1) * (picture.width + 1)] != index) {
                    ++differing;
                    continue;
                }
                const bool row29 = y / 16 == 28;
                const int col = x / 8 + 1;
                if (blank_prompt && row29 && col < cursor_col) {
                    differing += index != 0;
                    continue;
                }
                if (row29 && col == cursor_col) index ^= 15;
                differing += frame.pixels[static_cast<std::size_t>(y) * frame.width + x] !=
                             picture.palette.at(index);
            }
        }
        why = std::to_string(differing) + " pixels differ";
        return differing == 0;
    });
    return same ? "" : why;
}

TEST_F(PictureTest, ThePictureIsTheHostsFrameAtTheSamePrompt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --out
        const char *year, *month, *day, *time;
        int stop;
        const char* direction;
        int scale;
        bool no_prompt;
    };
    const Case cases[] = {
        // Leading zeros as people write dates; the dialog must be given them without.
        {"dial", {"--at", "2015-03-20 09:45"}, "2015", "3", "20", "09:45", 0, "", 1, false},
        // Stop 1 is 10:15, stop 2 the next step still within the eclipse's limits.
        {"forwards",
         {"--at", "2015-3-20 9:45", "--stop", "2"},
         "2015",
         "3",
         "20",
         "9:45",
         2,
         "+",
         1,
         false},
        {"backwards",
         {"--at", "2015-03-20 10:30", "--stop", "2", "--backward"},
         "2015",
         "3",
         "20",
         "10:30",
         2,
         "-",
         1,
         false},
        {"no-prompt",
         {"--at", "2027-02-01", "--stop", "1", "--no-prompt", "--scale", "2"},
         "2027",
         "2",
         "1",
         "",
         1,
         "+",
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = dir / (std::string(c.name) + ".png");
        std::vector<std::string> args = {"--out", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_NO_THROW(run_command(args));
        const IndexedPicture picture = read_picture(out);
        ASSERT_EQ(picture.palette.size(), 16u);

        HeadlessHost host;
        host.start(&run_clock);
        Typist typist(host);
        ASSERT_NO_FATAL_FAILURE(typist.to_the_dial(c.year, c.month, c.day, c.time));
        if (c.stop > 0) {
            ASSERT_NO_FATAL_FAILURE(typist.to_stop(c.stop, c.direction));
        }
        const int cursor_col = 2 + static_cast<int>((c.stop > 0 ? kStop : kChoice).size());
        EXPECT_EQ(frame_mismatch(host, picture, c.scale, cursor_col, c.no_prompt), "");
    }
}

TEST_F(PictureTest, RelativePathsNoThreadLeftAndClearFailures) {
    // The run enters the executable's folder as the window program does; a relative path still
    // means the folder the command was started in, and every runtime thread has ended.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // A sanitizer's runtime starts a thread of its own with the first thread of the process:
    // let it exist before the count is taken.
    std::thread([] {}).join();
    const int threads = thread_count();
    ASSERT_NO_THROW(run_command({"--at", "2015-03-20 09:45", "--out", "dial.png"}));
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(std::filesystem::current_path(), dir);
    std::filesystem::current_path(before);
    EXPECT_EQ(read_picture(dir / "dial.png").width, 640u);

    // A path that cannot be written: one message naming it, and no file, whole or partial.
    const std::filesystem::path missing = dir / "missing" / "dial.png";
    try {
        run_command({"--at", "2015-03-20 09:45", "--out", missing.string()});
        ADD_FAILURE() << "no failure";
    } catch (const cli::Failure& e) {
        EXPECT_NE(e.message.find(missing.string()), std::string::npos) << e.message;
    }
    const auto entries = std::distance(std::filesystem::directory_iterator(dir), {});
    EXPECT_EQ(entries, 1);  // dial.png alone

    // Year 0 cannot be typed at the dialog (0 keeps today's year): refused before any run.
    try {
        run_command({"--at", "0-06-01", "--out", (dir / "zero.png").string()});
        ADD_FAILURE() << "year 0 accepted";
    } catch (const cli::UsageError& e) {
        EXPECT_NE(e.message.find("year 0"), std::string::npos) << e.message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "zero.png"));
}

}  // namespace
}  // namespace ulm
