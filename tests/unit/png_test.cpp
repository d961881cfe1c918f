// Pages written as PNG and read back with libpng: the same indices, the page's palette, the
// scale as whole blocks, and no file at all when the target cannot be written.
#include <filesystem>
#include <fstream>

#include "png_read.h"
#include "test_support.h"

namespace ulm::testing {
namespace {

class PngTest : public Mode12Test {
  protected:
    void SetUp() override {
        Mode12Test::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("ulm_png_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Every colour somewhere, in a pattern that a swapped axis or an off-by-one would break.
        for (int y = 0; y < page().height; ++y)
            for (int x = 0; x < page().width; ++x)
                page().pixels[y * page().width + x] =
                    static_cast<std::uint8_t>((x * 3 + y * 7) % 16);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Mode12Test::TearDown();
    }
    std::filesystem::path dir;
};

TEST_F(PngTest, ReadsBackTheIndicesAndThePaletteAtEveryScale) {
    for (int scale : {1, 3}) {
        const std::string path = (dir / ("page" + std::to_string(scale) + ".png")).string();
        std::string error;
        ASSERT_TRUE(write_page_png(page(), path, scale, error)) << error;
        IndexedPicture picture;
        ASSERT_TRUE(read_indexed_png(path, picture, error)) << error;
        ASSERT_EQ(picture.width, 640u * scale);
        ASSERT_EQ(picture.height, 480u * scale);
        ASSERT_EQ(picture.palette.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(picture.palette[i], page().palette[i]) << i;
        for (std::uint32_t y = 0; y < picture.height; ++y)
            for (std::uint32_t x = 0; x < picture.width; ++x)
                ASSERT_EQ(picture.pixels[y * picture.width + x],
                          page().pixels[(y / scale) * 640 + x / scale])
                    << "scale " << scale << " at " << x << "," << y;
    }
}

TEST_F(PngTest, FailuresLeaveNothingBehind) {
    std::string error;
    // A folder that does not exist, and a target that is a folder: one line, no stray file.
    EXPECT_FALSE(write_page_png(page(), (dir / "missing" / "x.png").string(), 1, error));
    EXPECT_NE(error.find("missing/x.png"), std::string::npos) << error;
    std::filesystem::create_directories(dir / "taken.png");
    error.clear();
    EXPECT_FALSE(write_page_png(page(), (dir / "taken.png").string(), 1, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(write_page_png(page(), (dir / "big.png").string(), 17, error));
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename(), "taken.png");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace ulm::testing
