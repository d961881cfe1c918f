/*
 * Checks a page against a stored indexed PNG and, on failure, leaves a picture behind for the
 * reader. page_matches_png reads the stored page with read_page_png, counts differing pixels with
 * page_difference and, on any difference, builds a three-panel picture with write_side_by_side.
 * When the stored page cannot be read, it writes the actual page alone instead. Both files go to
 * test_output_folder() under the case name made flat by flat_file_name, so the failure message can
 * name them.
 */
#include "page_diff.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "png_read.h"

namespace ulm::testing {

namespace {

// The colours the picture adds behind the page's 16.
constexpr std::uint8_t kAgreeBlack = 16;
constexpr std::uint8_t kAgreeGrey = 17;
constexpr std::uint8_t kDiffers = 18;
constexpr std::uint8_t kSeparator = 19;
// Appended to the palette at index 16 in this order, so entry k becomes colour 16 + k; the four
// index constants above must follow this order.
constexpr std::uint32_t kAddedColours[] = {0xFF000000u, 0xFF3C3C3Cu, 0xFFFF00FFu, 0xFF2050A0u};
// Separator columns between panels: a 640-pixel-wide page gives a picture 3 * 640 + 2 * 4 = 1928
// pixels wide.
constexpr int kGapPixels = 4;

}  // namespace

std::string test_output_folder() {
    // An empty value counts as unset and falls back to GoogleTest's temporary folder.
    if (const char* folder = std::getenv("ULM_TEST_OUTPUT"); folder != nullptr && *folder) {
        std::error_code ignored;  // a folder that cannot be made shows up as a failed write
        std::filesystem::create_directories(folder, ignored);
        return folder;
    }
    // Trailing slashes are stripped, keeping a lone "/", because callers append "/" and a file
    // name.
    std::string folder = ::testing::TempDir();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string flat_file_name(const std::string& case_name) {
    std::string name = case_name;
    for (char& c : name) {
        // Each byte is tested on its own, so every byte of a multi-byte UTF-8 character becomes
        // its own '_'.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain) c = '_';
    }
    return name;
}

PageDifference page_difference(const std::vector<std::uint8_t>& expected,
                               const ScreenImage& actual) {
    PageDifference d;
    const std::size_t n = static_cast<std::size_t>(actual.width) * actual.height;
    // Only pixels present in both are compared, so a shorter expected vector leaves the rest
    // uncounted; page_matches_png gets its vector from read_page_png, which insists on width x
    // height.
    for (std::size_t i = 0; i < n && i < expected.size(); ++i) {
        if (expected[i] == actual.pixels[i]) continue;
        // The first difference in row-major order is kept: index 1925 on a 640-wide page gives (5,
        // 3).
        if (d.count++ == 0) {
            d.first_x = static_cast<int>(i % actual.width);
            d.first_y = static_cast<int>(i / actual.width);
        }
    }
    return d;
}

bool write_side_by_side(const std::vector<std::uint8_t>& expected, const ScreenImage& actual,
                        const std::string& path, std::string& error) {
    const int w = actual.width, h = actual.height;
    // The difference colours take indices 16 to 19, so a page using more than 16 colours would
    // clash with them; an expected vector of another size would not line up with the actual rows.
    if (actual.pixels == nullptr || actual.palette == nullptr || actual.color_mask > 15 ||
        expected.size() != static_cast<std::size_t>(w) * h) {
        error = "only two 16-colour pages of one size can be shown side by side";
        return false;
    }
    ScreenImage picture;
    picture.valid = 1;
    picture.width = static_cast<std::uint16_t>(3 * w + 2 * kGapPixels);
    picture.height = static_cast<std::uint16_t>(h);
    picture.bytes_per_pixel = 1;
    picture.bits_per_pixel = 8;
    picture.color_mask = 31;
    picture.owned_palette.assign(actual.palette, actual.palette + 16);
    picture.owned_palette.insert(picture.owned_palette.end(), std::begin(kAddedColours),
                                 std::end(kAddedColours));
    // The rest of the 256-entry palette is opaque black; no pixel written below uses those
    // entries.
    picture.owned_palette.resize(256, 0xFF000000u);
    picture.palette = picture.owned_palette.data();
    // Every pixel starts as the separator, so the two gaps need no drawing of their own; the panel
    // loop overwrites everything else.
    picture.owned_pixels.assign(static_cast<std::size_t>(picture.width) * h, kSeparator);
    picture.pixels = picture.owned_pixels.data();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = picture.pixels + static_cast<std::size_t>(y) * picture.width;
        const std::size_t from = static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // Only the low four bits are kept, so both left panels show indices 0 to 15 in the
            // actual page's palette.
            const std::uint8_t e = expected[from + x] & 15, a = actual.pixels[from + x] & 15;
            row[x] = e;
            row[w + kGapPixels + x] = a;
            // The third panel starts at column 2 * (w + 4), which is 1288 for w = 640.
            row[2 * (w + kGapPixels) + x] = e != a ? kDiffers : (e == 0 ? kAgreeBlack : kAgreeGrey);
        }
    }
    return write_page_png(picture, path, 1, error);
}

bool read_page_png(const std::string& path, int width, int height,
                   std::vector<std::uint8_t>& pixels, std::string& error) {
    IndexedPicture picture;
    // The palette stored in the file is dropped: only indices are compared, so a stored page with
    // other colours but the same indices matches.
    if (!read_indexed_png(path, picture, error)) return false;
    if (picture.width != static_cast<std::uint32_t>(width) ||
        picture.height != static_cast<std::uint32_t>(height)) {
        error = path + ": " + std::to_string(picture.width) + " x " +
                std::to_string(picture.height) + " pixels, not " + std::to_string(width) + " x " +
                std::to_string(height);
        return false;
    }
    pixels = std::move(picture.pixels);
    return true;
}

::testing::AssertionResult page_matches_png(const ScreenImage& actual,
                                            const std::string& expected_path,
                                            const std::string& case_name) {
    const std::string stem = test_output_folder() + "/" + flat_file_name(case_name);
    std::string error;
    std::vector<std::uint8_t> expected;
    // A missing or misfit stored page still fails, but writes the actual page as
    // <case>.actual.png, so the failure leaves a picture either way.
    if (!read_page_png(expected_path, actual.width, actual.height, expected, error)) {
        std::string write_error;
        const std::string path = stem + ".actual.png";
        const bool written = write_page_png(actual, path, 1, write_error);
        return ::testing::AssertionFailure()
               << "no expected page: " << error << "; "
               << (written ? "actual page written to " + path : write_error);
    }
    const PageDifference d = page_difference(expected, actual);
    if (d.count == 0) return ::testing::AssertionSuccess();
    const std::string path = stem + ".png";
    // The picture is named <case>.png, apart from <case>.actual.png above, so both kinds of
    // failure can sit in one folder.
    const bool written = write_side_by_side(expected, actual, path, error);
    // The values quoted are read at the first difference, indexed back from its (x, y) as y *
    // width + x.
    return ::testing::AssertionFailure()
           << d.count << " pixels differ from " << expected_path << ", the first at (" << d.first_x
           << ", " << d.first_y << "): expected "
           << int(expected[static_cast<std::size_t>(d.first_y) * actual.width + d.first_x])
           << ", got "
           << int(actual.pixels[static_cast<std::size_t>(d.first_y) * actual.width + d.first_x])
           << "; "
           << (written ? "expected | actual | difference written to " + path
                       : "no picture: " + error);
}

}  // namespace ulm::testing
