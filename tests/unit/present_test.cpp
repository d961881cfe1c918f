// The window's pure pieces: where the page goes in the window, and the power-of-two padding of
// the texture fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "present/present.h"

namespace ulm {
namespace {

struct RectCase {
    const char* name;
    int ww, wh, fw, fh, mode, smooth;
    int left, top, right, bottom;
    float scale_x, scale_y;
    int bar_mode;
    bool linear;
};

TEST(DestinationRectangle, Cases) {
    const RectCase cases[] = {
        // Full HD: the page keeps its aspect with bars left and right, or fills the screen.
        {"aspect 1920x1080", 1920, 1080, 640, 480, 2, 0, 240, 0, 1679, 1079, 2.25f, 2.25f, 1,
         false},
        {"aspect smooth", 1920, 1080, 640, 480, 2, 1, 240, 0, 1679, 1079, 2.25f, 2.25f, 1, true},
        {"stretched 1920x1080", 1920, 1080, 640, 480, 1, 0, 0, 0, 1919, 1079, 3.0f, 2.25f, 0,
         false},
        {"stretched smooth", 1920, 1080, 640, 480, 1, 1, 0, 0, 1919, 1079, 3.0f, 2.25f, 0, true},
        // Screens narrower than the page's 4:3: bars above and below.
        {"aspect 1024x1024", 1024, 1024, 640, 480, 2, 0, 0, 128, 1023, 895, 1.6f, 1.6f, 2, false},
        {"aspect 1280x1024", 1280, 1024, 640, 480, 2, 0, 0, 32, 1279, 991, 2.0f, 2.0f, 2, false},
        // An odd width: the bars split the rest with the page's left edge rounded down.
        {"aspect 1366x768", 1366, 768, 640, 480, 2, 0, 171, 0, 1194, 767, 1.6f, 1.6f, 1, false},
        // Same ratio: no bars either way.
        {"aspect same ratio", 1024, 768, 640, 480, 2, 1, 0, 0, 1023, 767, 1.6f, 1.6f, 0, true},
        // Window and frame of one size: unscaled, never filtered linearly.
        {"same size", 640, 480, 640, 480, 2, 1, 0, 0, 639, 479, 1.0f, 1.0f, 0, false},
        // Windowed: a window of another size shows the page unscaled at the top-left corner.
        {"windowed larger", 800, 600, 640, 480, 0, 1, 0, 0, 639, 479, 1.0f, 1.0f, 0, false},
        {"windowed start 640x400", 640, 400, 640, 480, 0, 0, 0, 0, 639, 479, 1.0f, 1.0f, 0, false},
        // A window without area (minimised) must not divide by zero.
        {"no height", 640, 0, 640, 480, 2, 0, 0, 0, 639, 479, 1.0f, 1.0f, 0, false},
        {"no width", 0, 480, 640, 480, 1, 0, 0, 0, 639, 479, 1.0f, 1.0f, 0, false},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DestinationRect r = destination_rectangle(
            c.ww, c.wh, c.fw, c.fh, static_cast<DisplayMode>(c.mode), c.smooth != 0);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
        EXPECT_EQ(r.scale_x, c.scale_x);
        EXPECT_EQ(r.scale_y, c.scale_y);
        EXPECT_EQ(static_cast<int>(r.bars), c.bar_mode);  // 1 left and right, 2 above and below
        EXPECT_EQ(r.linear, c.linear);
    }
}

TEST(PowerOfTwoPadding, NextPowerOfTwo) {
    const int cases[][2] = {{1, 1},     {2, 2},      {3, 4},       {400, 512},  {480, 512},
                            {512, 512}, {640, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases) EXPECT_EQ(next_power_of_two(c[0]), c[1]) << c[0];
}

TEST(PowerOfTwoPadding, RepeatsLastColumnAndRowOnce) {
    // 5 x 3 becomes 8 x 4: column 5 repeats column 4, row 3 repeats row 2, the rest is zero.
    std::vector<std::uint32_t> frame;
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) frame.push_back(0xFF000000u | (y << 8) | (x + 1));
    }
    const PaddedPixels padded = pad_to_power_of_two(frame.data(), 5, 3);
    ASSERT_EQ(padded.width, 8);
    ASSERT_EQ(padded.height, 4);
    const std::vector<std::uint32_t> expected = {
        0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000005, 0, 0,
        0xFF000101, 0xFF000102, 0xFF000103, 0xFF000104, 0xFF000105, 0xFF000105, 0, 0,
        0xFF000201, 0xFF000202, 0xFF000203, 0xFF000204, 0xFF000205, 0xFF000205, 0, 0,
        0xFF000201, 0xFF000202, 0xFF000203, 0xFF000204, 0xFF000205, 0xFF000205, 0, 0,
    };
    EXPECT_EQ(padded.pixels, expected);
}

TEST(PowerOfTwoPadding, PowerOfTwoSidesStayAsTheyAre) {
    std::vector<std::uint32_t> frame(4 * 2);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint32_t>(i * 7);
    const PaddedPixels padded = pad_to_power_of_two(frame.data(), 4, 2);
    EXPECT_EQ(padded.width, 4);
    EXPECT_EQ(padded.height, 2);
    EXPECT_EQ(padded.pixels, frame);

    // A page of 640 x 480 only widens: 1024 x 512, with row 480 the copy of row 479.
    std::vector<std::uint32_t> page(640 * 480);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint32_t>(i);
    const PaddedPixels wide = pad_to_power_of_two(page.data(), 640, 480);
    ASSERT_EQ(wide.width, 1024);
    ASSERT_EQ(wide.height, 512);
    EXPECT_EQ(wide.pixels[479 * 1024 + 639], page[479 * 640 + 639]);
    EXPECT_EQ(wide.pixels[479 * 1024 + 640], page[479 * 640 + 639]);
    EXPECT_EQ(wide.pixels[480 * 1024 + 0], page[479 * 640 + 0]);
    EXPECT_EQ(wide.pixels[480 * 1024 + 640], page[479 * 640 + 639]);
    EXPECT_EQ(wide.pixels[481 * 1024 + 0], 0u);
    EXPECT_EQ(wide.pixels[0 * 1024 + 641], 0u);
}

TEST(PowerOfTwoPadding, SidesWithoutALargerPowerOfTwoGiveNothing) {
    // No power of two above 2^30 fits the integer: the padded rows would be narrower than the
    // frame's. Nothing is read from the pixels (one pixel stands for the whole frame here).
    const std::uint32_t pixel = 7;
    for (const auto& [w, h] :
         {std::pair{(1 << 30) + 1, 1}, std::pair{1, (1 << 30) + 1},
          std::pair{0x7FFFFFFF, 0x7FFFFFFF}, std::pair{0, 5}, std::pair{-3, 2}}) {
        const PaddedPixels padded = pad_to_power_of_two(&pixel, w, h);
        EXPECT_TRUE(padded.pixels.empty()) << w << " x " << h;
        EXPECT_EQ(padded.width, 0);
        EXPECT_EQ(padded.height, 0);
    }
}

}  // namespace
}  // namespace ulm
