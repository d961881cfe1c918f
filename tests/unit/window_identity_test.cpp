// The window icon property: PNGs decoded into _NET_WM_ICON's width, height and 0xAARRGGBB pixels,
// one per unsigned long, and the icons built into the program.
#include <png.h>

#include <vector>

#include <gtest/gtest.h>

#include "window/window_identity.h"

namespace ulm::testing {
namespace {

std::vector<unsigned char> encode_rgba(int width, int height, const std::vector<png_byte>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<unsigned char> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

TEST(WindowIconTest, PixelsAreArgbWordsAfterTheSizeAndBrokenImagesAreLeftOut) {
    // Every channel distinct, so a swapped byte order or a lost alpha shows.
    const auto wide = encode_rgba(2, 1, {0x11, 0x22, 0x33, 0xff, 0x44, 0x55, 0x66, 0x80});
    const auto tall = encode_rgba(1, 2, {0xff, 0x00, 0x00, 0x01, 0x00, 0x00, 0xfe, 0x00});
    std::vector<unsigned char> truncated(wide.begin(), wide.begin() + wide.size() / 2);
    const unsigned char not_png[] = "GIF89a";
    const EmbeddedPng pngs[] = {{wide.data(), wide.size()},
                                {not_png, sizeof not_png},
                                {truncated.data(), truncated.size()},
                                {tall.data(), tall.size()}};

    const std::vector<unsigned long> expected = {2, 1, 0xff112233, 0x80445566,
                                                 1, 2, 0x01ff0000, 0x000000fe};
    EXPECT_EQ(window_icon_property(pngs, 4), expected);
    EXPECT_TRUE(window_icon_property(pngs + 1, 2).empty());
}

TEST(WindowIconTest, BuiltInIconsAreRoundDialsAtTheWindowSizes) {
    const std::vector<unsigned long> property =
        window_icon_property(kWindowIcons, kWindowIconCount);
    std::vector<unsigned long> sizes;
    for (std::size_t i = 0; i + 2 <= property.size();) {
        const unsigned long w = property[i], h = property[i + 1];
        ASSERT_EQ(w, h);
        ASSERT_LE(i + 2 + w * h, property.size());
        const unsigned long* pixels = &property[i + 2];
        sizes.push_back(w);
        // Transparent corners, an opaque dial: the round icon on its square.
        EXPECT_EQ(pixels[0] >> 24, 0u) << w;
        EXPECT_EQ(pixels[w * h - 1] >> 24, 0u) << w;
        EXPECT_EQ(pixels[(h / 2) * w + w / 2] >> 24, 0xffu) << w;
        i += 2 + w * h;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 24, 32, 48, 64, 128}));
}

}  // namespace
}  // namespace ulm::testing
