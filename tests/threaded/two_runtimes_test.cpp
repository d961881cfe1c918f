// Two runtimes in one process at once: each run owns its Runtime, so two runs of the clock on two
// threads draw two different pictures, each the one its epoch gives in a run alone.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/commands.h"
#include "png_read.h"

namespace ulm {
namespace {

using testing::IndexedPicture;

// `ulmclock-cli picture ARGS` in this process, as main would, on the calling thread; the
// failure's message, or nothing.
std::string run_picture(std::vector<std::string> args) {
    try {
        CLI::App app;
        cli::register_picture(app);
        args.insert(args.begin(), {"ulmclock-cli", "picture"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        app.parse(static_cast<int>(argv.size()), argv.data());
        return "";
    } catch (const cli::Failure& e) {
        return e.message;
    } catch (const cli::UsageError& e) {
        return e.message;
    } catch (const std::exception& e) {
        return e.what();
    }
}

IndexedPicture read_picture(const std::filesystem::path& path) {
    IndexedPicture picture;
    std::string error;
    EXPECT_TRUE(testing::read_indexed_png(path.string(), picture, error)) << error;
    return picture;
}

TEST(TwoRuntimesTest, TwoRunsAtOnceDrawWhatEachDrawsAlone) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ulm_two_runtimes_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    // A dial with a solar eclipse, and the first stop of an animation years later: different
    // prompts, texts and hands, so that a run drawing on the other's page cannot go unseen.
    struct Epoch {
        const char* name;
        std::vector<std::string> args;
    };
    const Epoch epochs[2] = {
        {"dial", {"--at", "2015-03-20 09:45"}},
        {"stop", {"--at", "2027-02-01", "--stop", "1"}},
    };
    auto args_for = [&](const Epoch& e, const std::string& file) {
        std::vector<std::string> args = {"--out", (dir / file).string()};
        args.insert(args.end(), e.args.begin(), e.args.end());
        return args;
    };

    // Each run alone, one after the other.
    IndexedPicture alone[2];
    for (int i = 0; i < 2; ++i) {
        const std::string file = std::string(epochs[i].name) + "-alone.png";
        ASSERT_EQ(run_picture(args_for(epochs[i], file)), "") << epochs[i].name;
        alone[i] = read_picture(dir / file);
    }
    ASSERT_EQ(alone[0].width, 640u);
    ASSERT_NE(alone[0].pixels, alone[1].pixels) << "the two epochs must give different pictures";

    // Both at once, each on a thread of its own.
    std::string failure[2];
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                failure[i] = run_picture(args_for(epochs[i], std::string(epochs[i].name) + ".png"));
            });
        }
        for (std::thread& t : threads) t.join();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(epochs[i].name);
        ASSERT_EQ(failure[i], "");
        const IndexedPicture together = read_picture(dir / (std::string(epochs[i].name) + ".png"));
        EXPECT_EQ(together.width, alone[i].width);
        EXPECT_EQ(together.height, alone[i].height);
        EXPECT_EQ(together.palette, alone[i].palette);
        EXPECT_TRUE(together.pixels == alone[i].pixels);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ulm
