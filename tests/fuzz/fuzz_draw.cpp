// The drawing primitives on the mode 12 page with any coordinates, radii, angles, aspects,
// colours, styles, view rectangles and coordinate modes: no pixel outside the view changes,
// every pixel inside holds a palette index of the page (below 16), and nothing is written
// outside the pixel buffer (the sanitizers watch that).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "fuzz_support.h"
#include "runtime/graphics.h"
#include "runtime/text.h"

namespace {

using ulm::fuzz::Reader;

constexpr int kWidth = 640, kHeight = 480;

ulm::ScreenImage& mode12_page() {
    static ulm::ScreenImage* page = [] {
        ulm::screen_mode(ulm::fuzz::fuzz_runtime(), 12, 0, 0, 0, 0, 1);
        return ulm::fuzz::fuzz_runtime().pages.write_page;
    }();
    return *page;
}

// A coordinate or radius: small whole numbers most of the time, any bit pattern otherwise
// (NaN, infinities, values far beyond the page).
double number(Reader& in, double scale) {
    const std::uint8_t kind = in.byte();
    switch (kind % 4) {
        case 0:
            return in.take<double>();
        case 1:
            return static_cast<double>(in.take<float>());
        default:
            return static_cast<double>(in.take<std::int16_t>()) * scale / 4096.0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ulm::ScreenImage& p = mode12_page();
    Reader in(data, size);

    // The page before: a pattern of every colour.
    static const std::vector<std::uint8_t> before = [] {
        std::vector<std::uint8_t> pattern(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pattern[y * kWidth + x] = static_cast<std::uint8_t>((x * 7 + y * 3) & 15);
            }
        }
        return pattern;
    }();
    std::memcpy(p.pixels, before.data(), before.size());

    p.view_x1 = in.take<std::int16_t>();
    p.view_y1 = in.take<std::int16_t>();
    p.view_x2 = in.take<std::int16_t>();
    p.view_y2 = in.take<std::int16_t>();
    // A view statement orders its corners.
    if (p.view_x1 > p.view_x2) std::swap(p.view_x1, p.view_x2);
    if (p.view_y1 > p.view_y2) std::swap(p.view_y1, p.view_y2);
    p.coord_mode = static_cast<ulm::CoordMode>(in.byte() % 3);
    p.view_offset_x = in.take<std::int16_t>();
    p.view_offset_y = in.take<std::int16_t>();
    p.scale_x = in.take<float>();
    p.scale_y = in.take<float>();
    p.scale_offset_x = in.take<float>();
    p.scale_offset_y = in.take<float>();
    p.last_x = 320;
    p.last_y = 240;
    // The fg colour as a program could set it; the mask keeps it within the page's colours.
    p.fg_color = in.take<std::uint32_t>() & p.color_mask;

    for (int op = 0; op < 8 && !in.empty(); ++op) {
        ulm::fuzz::clear_error();
        const std::uint8_t which = in.byte();
        const std::int32_t color = (which & 0x80) ? in.take<std::int32_t>() : in.byte() % 16;
        switch (which % 3) {
            case 0: {
                const double x1 = number(in, 640), y1 = number(in, 480);
                const double x2 = number(in, 640), y2 = number(in, 480);
                const std::int32_t kind = static_cast<std::int8_t>(in.byte()) % 4;
                ulm::draw_line(ulm::fuzz::fuzz_runtime(), static_cast<float>(x1),
                               static_cast<float>(y1), static_cast<float>(x2),
                               static_cast<float>(y2), color, kind, in.take<std::int32_t>(),
                               in.byte() & 31);
                break;
            }
            case 1: {
                const double x = number(in, 640), y = number(in, 480);
                const double radius = number(in, 400);
                const double start = number(in, 8), end = number(in, 8);
                const double aspect = number(in, 4);
                ulm::draw_circle(ulm::fuzz::fuzz_runtime(), x, y, radius, color, start, end, aspect,
                                 in.byte() & 31);
                break;
            }
            default: {
                const double x = number(in, 640), y = number(in, 480);
                const std::int32_t border = in.byte() % 16;
                // Bit 8 (a background string) is refused with an error before anything happens.
                ulm::paint_region(ulm::fuzz::fuzz_runtime(), static_cast<float>(x),
                                  static_cast<float>(y), color, border, nullptr, in.byte() & 15);
                break;
            }
        }
        // Keep the cursor near the page so that relative arguments stay useful.
        if (!(std::fabs(p.last_x) < 5000) || !(std::fabs(p.last_y) < 5000)) {
            p.last_x = 320;
            p.last_y = 240;
        }
    }
    ulm::fuzz::clear_error();

    // The view as the drawing code limits it to the page.
    const int x1 = std::clamp(p.view_x1, 0, kWidth), x2 = std::clamp(p.view_x2 + 1, 0, kWidth);
    const int y1 = std::clamp(p.view_y1, 0, kHeight), y2 = std::clamp(p.view_y2 + 1, 0, kHeight);
    // Row by row: the parts left and right of the view (all of a row outside it) as they were,
    // the part inside free of values above 15, eight pixels at a time.
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = p.pixels + y * kWidth;
        const std::uint8_t* was = before.data() + y * kWidth;
        const bool in_rows = y >= y1 && y < y2;
        const int from = in_rows ? x1 : 0, to = in_rows ? std::max(x1, x2) : 0;
        ULM_FUZZ_CHECK(
            std::memcmp(row, was, from) == 0 && std::memcmp(row + to, was + to, kWidth - to) == 0,
            "row %d changed outside the view (%d, %d)-(%d, %d)", y, p.view_x1, p.view_y1, p.view_x2,
            p.view_y2);
        int x = from;
        for (; x + 8 <= to; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, row + x, 8);
            ULM_FUZZ_CHECK((eight & 0xF0F0F0F0F0F0F0F0u) == 0, "a value above 15 in row %d", y);
        }
        for (; x < to; ++x) ULM_FUZZ_CHECK(row[x] < 16, "value %d at (%d, %d)", row[x], x, y);
    }
    return 0;
}
