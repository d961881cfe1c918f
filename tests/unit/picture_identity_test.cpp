// Whole pictures pinned pixel for pixel: clock pictures over many epochs and along animation runs
// through eclipses, and random lines, boxes, circles, arcs, ellipses and fills under varied views
// and coordinate modes. Each case folds the page (with the graphics cursor, draw colour, text
// cursor and pending error) after every operation into a 64-bit FNV-1a hash and compares it with
// the table in picture_identity_golden.inc, recorded from the drawing code before it was tuned
// for speed. Any changed pixel anywhere fails its case.
//
// A hash alone cannot say what changed, so the final pages of most cases are kept as well, as
// PNG files under tests/data/picture_identity/ named after the case: every clock picture of the
// epochs, every tenth picture of each animation run and every one that reports an eclipse, and
// the drawing cases on cleared pages (not those on random noise: noise does not compress). A case
// whose hash matches must also match its kept page. A case whose hash changes writes expected |
// actual | difference as one PNG into $ULM_TEST_OUTPUT (or the temporary folder) and names it.
//
// The table and the pages are recorded only when a change of the pictures is intended:
//   rm -r tests/unit/picture_identity_golden.inc tests/data/picture_identity
//   export ULM_PICTURE_GOLDEN_OUT=$PWD/tests/unit/picture_identity_golden.inc
//   export ULM_PICTURE_PAGES_OUT=$PWD/tests/data/picture_identity
//   build/tests/ulm_tests --gtest_filter='PictureIdentity*'
// (each test appends its entries and skips; then rebuild and run the tests as usual).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "clock/clock.h"
#include "draw/draw.h"
#include "draw_test.h"
#include "page_diff.h"
#include "runtime/graphics.h"
#include "runtime/text.h"
#include "test_random.h"
#include "test_support.h"

namespace ulm {
namespace {

struct GoldenEntry {
    const char* name;
    std::uint64_t hash;
};

// The empty first entry keeps the array valid while the table is being recorded.
constexpr GoldenEntry kGolden[] = {
    {"", 0},
#include "picture_identity_golden.inc"
};

const std::unordered_map<std::string, std::uint64_t>& golden_table() {
    static const auto* table = [] {
        auto* t = new std::unordered_map<std::string, std::uint64_t>;
        for (const GoldenEntry& e : kGolden) t->emplace(e.name, e.hash);
        return t;
    }();
    return *table;
}

class Fnv1a {
  public:
    void add(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    template <typename T>
    void add_value(const T& v) {
        add(&v, sizeof v);
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

using Random = testing::TestRandom;

class PictureIdentity : public testing::Mode12Test {
  protected:
    void TearDown() override {
        if (recording() && !recorded_.empty()) {
            std::FILE* f = std::fopen(std::getenv("ULM_PICTURE_GOLDEN_OUT"), "a");
            ASSERT_NE(f, nullptr);
            std::fputs(recorded_.c_str(), f);
            std::fclose(f);
        }
        testing::Mode12Test::TearDown();
    }

    static bool recording() { return std::getenv("ULM_PICTURE_GOLDEN_OUT") != nullptr; }

    // Folds the current state of the page into `h`.
    void fold(Fnv1a& h) {
        const ScreenImage& p = page();
        h.add(p.pixels, static_cast<std::size_t>(p.width) * p.height);
        h.add_value(p.last_x);
        h.add_value(p.last_y);
        h.add_value(p.draw_color);
        h.add_value(p.fg_color);
        h.add_value(p.cursor_row);
        h.add_value(p.cursor_col);
        h.add_value(rt.errors.pending_error.load());
    }

    // Whether the final page of a case is kept beside its hash.
    enum class Page { Kept, NotKept };

    // The page kept for case `name`.
    static std::string kept_page_path(const std::string& name) {
        return std::string(ULM_TEST_DATA_DIR) + "/picture_identity/" + name + ".png";
    }

    // Compares (or records) the hash of case `name`, and its final page when that is kept;
    // true when it matches.
    bool check(const std::string& name, const Fnv1a& h, Page page_kept,
               const std::string& detail = {}) {
        if (const char* folder = std::getenv("ULM_PICTURE_PAGES_OUT");
            folder != nullptr && page_kept == Page::Kept) {
            const std::filesystem::path path = std::filesystem::path(folder) / (name + ".png");
            std::filesystem::create_directories(path.parent_path());
            std::string error;
            EXPECT_TRUE(write_page_png(page(), path.string(), 1, error)) << error;
        }
        if (recording()) {
            char line[160];
            std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},\n", name.c_str(),
                          static_cast<unsigned long long>(h.value()));
            recorded_ += line;
            return true;
        }
        const auto& table = golden_table();
        const auto it = table.find(name);
        if (it == table.end()) {
            ADD_FAILURE() << "no golden entry for " << name;
            return false;
        }
        if (it->second != h.value()) {
            ADD_FAILURE() << "picture " << name << " changed " << detail << ": "
                          << explain_change(name, page_kept);
            return false;
        }
        if (page_kept == Page::NotKept) return true;
        const ::testing::AssertionResult same =
            testing::page_matches_png(page(), kept_page_path(name), name);
        EXPECT_TRUE(same) << "the kept page of " << name
                          << " is not the one its hash pins: record both again";
        return static_cast<bool>(same);
    }

    // What the failure message of a changed case adds: where to see the change.
    std::string explain_change(const std::string& name, Page page_kept) {
        std::string error;
        if (page_kept == Page::NotKept) {
            const std::string path =
                testing::test_output_folder() + "/" + testing::flat_file_name(name) + ".actual.png";
            return "its page is not kept; " + (write_page_png(page(), path, 1, error)
                                                   ? "the final page is in " + path
                                                   : error);
        }
        const ::testing::AssertionResult same =
            testing::page_matches_png(page(), kept_page_path(name), name);
        if (same) {
            return "the final page is the kept one, so an earlier page of the case or the "
                   "cursor, colours or pending error changed";
        }
        return same.message();
    }

    void finish() {
        if (recording()) GTEST_SKIP() << "recorded the golden entries";
    }

    // Operations that raise an error must not block the next one.
    void forget_error() {
        rt.errors.pending_error.store(0);
        rt.life.pending_event.store(0);
    }

    // A cleared page with the whole page as the view, in plain coordinates.
    void fresh_page() {
        ScreenImage& p = page();
        p.coord_mode = CoordMode::Plain;
        p.view_x1 = 0, p.view_y1 = 0, p.view_x2 = 639, p.view_y2 = 479;
        clear_screen(rt, 0, 0, 0);
    }

    // A view: the whole page mostly, else a part of it, one beyond the page, or an empty one;
    // and a coordinate mode with offsets and scales.
    void random_view(Random& rnd) {
        ScreenImage& p = page();
        const int kind = rnd.below(20);
        if (kind < 10) {
            p.view_x1 = 0, p.view_y1 = 0, p.view_x2 = 639, p.view_y2 = 479;
        } else if (kind < 17) {
            p.view_x1 = rnd.below(320);
            p.view_y1 = rnd.below(240);
            p.view_x2 = p.view_x1 + rnd.below(640 - p.view_x1);
            p.view_y2 = p.view_y1 + rnd.below(480 - p.view_y1);
        } else if (kind < 19) {
            p.view_x1 = -rnd.below(100);
            p.view_y1 = rnd.below(100) - 50;
            p.view_x2 = 600 + rnd.below(200);
            p.view_y2 = 400 + rnd.below(200);
        } else {
            p.view_x1 = 400, p.view_y1 = 0, p.view_x2 = 300, p.view_y2 = 479;
        }
        const int mode = rnd.below(10);
        p.coord_mode = static_cast<CoordMode>(mode < 7 ? 0 : mode - 7);
        p.view_offset_x = rnd.below(41) - 20;
        p.view_offset_y = rnd.below(41) - 20;
        p.scale_x = static_cast<float>(rnd.uniform(-2.5, 2.5));
        p.scale_y = static_cast<float>(rnd.uniform(-2.5, 2.5));
        p.scale_offset_x = static_cast<float>(rnd.uniform(-100, 700));
        p.scale_offset_y = static_cast<float>(rnd.uniform(-100, 500));
    }

    // A page coordinate: mostly on or near the page (whole, half or any fraction), sometimes
    // far off it or beyond what a pixel can hold.
    static float coordinate(Random& rnd, double size) {
        switch (rnd.below(16)) {
            case 0:
                return static_cast<float>(rnd.uniform(-5 * size, 6 * size));
            case 1:
                return static_cast<float>(rnd.uniform(-1e6, 1e6));
            case 2:
                return rnd.chance(50) ? 3e9f : -3e9f;
            case 3:
            case 4:
                return static_cast<float>(rnd.below(static_cast<int>(size) + 40) - 20) + 0.5f;
            case 5:
            case 6:
            case 7:
                return static_cast<float>(rnd.below(static_cast<int>(size)));
            default:
                return static_cast<float>(rnd.uniform(-20, size + 20));
        }
    }

    static std::int32_t colour(Random& rnd) {
        return rnd.chance(85) ? rnd.below(16) : static_cast<std::int32_t>(rnd.bits());
    }

    static std::int32_t style(Random& rnd) {
        switch (rnd.below(4)) {
            case 0:
                return 0x0707;
            case 1:
                return 0xFFFF;
            default:
                return static_cast<std::int32_t>(rnd.bits());
        }
    }

    void random_line(Random& rnd) {
        const int kind = rnd.below(10) < 8 ? kLine : (rnd.chance(50) ? kBox : kFilledBox);
        std::uint32_t passed = kLineFirstPoint | kLineColor | kLineStyle;
        if (rnd.chance(20)) passed = rnd.bits() & 31;
        // One draw per statement: the order of the draws must not depend on the compiler.
        const float x1 = coordinate(rnd, 640), y1 = coordinate(rnd, 480);
        const float x2 = coordinate(rnd, 640), y2 = coordinate(rnd, 480);
        const std::int32_t c = colour(rnd), s = style(rnd);
        draw_line(rt, x1, y1, x2, y2, c, kind, s, passed);
    }

    void random_circle(Random& rnd) {
        double radius;
        switch (rnd.below(40)) {
            case 0:
                radius = rnd.uniform(1e6, 2e9);  // walked only near the view
                break;
            case 1:
            case 2:
                radius = rnd.uniform(300, 3000);
                break;
            case 3:
            case 4:
                radius = rnd.below(4);
                break;
            case 5:
                radius = -rnd.uniform(0, 200);
                break;
            case 6:
            case 7:
            case 8:
                radius = rnd.below(250) + 0.5;
                break;
            default:
                radius = rnd.uniform(0, 300);
                break;
        }
        double x = rnd.uniform(-60, 700), y = rnd.uniform(-60, 540);
        if (rnd.chance(25)) x = std::floor(x), y = std::floor(y);
        if (radius > 1e5) {
            // Put the rim through the page somewhere.
            const double a = rnd.uniform(0, 6.283185307179586);
            x += radius * std::cos(a);
            y += radius * std::sin(a);
        }
        std::uint32_t passed = kCircleColor;
        double start = 0, end = 0, aspect = 1;
        if (rnd.chance(40)) {
            passed |= kCircleStart | kCircleEnd;
            start = rnd.uniform(-6.283185307179586, 6.283185307179586);
            end = rnd.uniform(-6.283185307179586, 6.283185307179586);
            if (rnd.chance(3)) end = 7;  // error 5
            if (rnd.chance(20)) passed &= ~(rnd.chance(50) ? kCircleStart : kCircleEnd);
        }
        if (rnd.chance(30)) {
            passed |= kCircleAspect;
            aspect = rnd.chance(90) ? rnd.uniform(-2, 3) : (rnd.chance(50) ? 1e-3 : 40);
        }
        if (rnd.chance(10)) passed |= kCircleRelative, x -= page().last_x, y -= page().last_y;
        draw_circle(rt, x, y, radius, colour(rnd), start, end, aspect, passed);
    }

    void random_fill(Random& rnd, std::int32_t border) {
        std::uint32_t passed = kPaintFill;
        if (rnd.chance(60)) passed |= kPaintBorder;
        float x = static_cast<float>(rnd.below(680) - 20),
              y = static_cast<float>(rnd.below(520) - 20);
        if (rnd.chance(20)) {
            passed |= kPaintRelative;
            x = static_cast<float>(rnd.below(21) - 10);
            y = static_cast<float>(rnd.below(21) - 10);
        }
        const std::int32_t fill = colour(rnd);
        const std::int32_t edge = rnd.chance(80) ? border : colour(rnd);
        paint_region(rt, x, y, fill, edge, nullptr, passed);
    }

    std::string recorded_;
};

// ---------------------------------------------------------------------------------------------
// Clock pictures
// ---------------------------------------------------------------------------------------------

// The picture after an epoch entry, as the program draws it.
TEST_F(PictureIdentity, ClockPicturesOverManyEpochs) {
    Random rnd(1773835200);
    for (int i = 0; i < 300; ++i) {
        ClockState state;
        state.year = static_cast<float>(-5000 + rnd.below(15000));
        state.month = static_cast<float>(1 + rnd.below(12));
        state.day = static_cast<float>(1 + rnd.below(28));
        state.day_fraction = rnd.chance(20) ? rnd.below(96) / 96.0 : rnd.uniform(0, 1);
        day_count_from_epoch(state);

        clear_screen(rt, 0, 0, 0);
        compute_hands(state);
        date_from_day_count(state, DayNumberWidth::Single);
        draw_clock(rt, state);
        locate(rt, 6, 2, 0, 0, 0, 3);
        report_eclipses(rt, state);

        Fnv1a h;
        fold(h);
        char name[32];
        std::snprintf(name, sizeof name, "clock/epoch/%03d", i);
        check(name, h, Page::Kept, "(day count " + std::to_string(state.day_count) + ")");
    }
    finish();
}

// Animation steps, as run_animation takes them, through the first eclipse after a start.
class PictureIdentityRun : public PictureIdentity {
  protected:
    void run(const char* label, float year, float step_hours, int steps_before_after) {
        // 1 January of the year at 13:00, as the epoch dialog takes it.
        ClockState state;
        set_epoch(state, year, 1, 1, 13);
        day_count_from_epoch(state);
        state.step_hours = step_hours;

        // Find the first eclipse by the hands alone, then start that many steps before it.
        ClockState probe = state;
        int found = -1;
        for (int i = 1; i <= 40000 && found < 0; ++i) {
            step_clock(probe);
            if (classify_eclipse(probe) != EclipseKind::NoEclipse) found = i;
        }
        ASSERT_GT(found, steps_before_after) << label;
        for (int i = 0; i < found - steps_before_after - 1; ++i) step_clock(state);

        int eclipse_pictures = 0;
        for (int i = 0; i < 2 * steps_before_after + 1; ++i) {
            clear_screen(rt, 0, 0, 0);
            step_clock(state);
            dial_date_and_time(state);
            draw_clock(rt, state);
            const bool eclipse = report_eclipses(rt, state) != EclipseKind::NoEclipse;
            if (eclipse) ++eclipse_pictures;

            Fnv1a h;
            fold(h);
            char name[48];
            std::snprintf(name, sizeof name, "clock/%s/%03d", label, i);
            check(name, h, eclipse || i % 10 == 0 ? Page::Kept : Page::NotKept);
        }
        EXPECT_GT(eclipse_pictures, 0) << label;
        finish();
    }
};

TEST_F(PictureIdentityRun, ForwardFrom2026) {
    run("run2026", 2026, 0.5f, 120);
}
TEST_F(PictureIdentityRun, BackwardFromMinus4000) {
    run("run-4000", -4000, -0.5f, 120);
}
TEST_F(PictureIdentityRun, ForwardFrom9000) {
    run("run9000", 9000, 0.5f, 120);
}

// ---------------------------------------------------------------------------------------------
// The drawing layer alone
// ---------------------------------------------------------------------------------------------

// Lines, boxes and filled boxes, with the clipper's results, on cleared or noisy pages.
TEST_F(PictureIdentity, RandomLinesAndBoxes) {
    Random rnd(20260318);
    for (int c = 0; c < 80; ++c) {
        fresh_page();
        if (c % 4 == 3) {
            for (int i = 0; i < 640 * 480; ++i) {
                page().pixels[i] = static_cast<std::uint8_t>(rnd.below(16));
            }
        }
        random_view(rnd);
        Fnv1a h;
        for (int i = 0; i < 16; ++i) {
            random_line(rnd);
            forget_error();
            fold(h);
        }
        // The clipper and the plain services on their own.
        for (int i = 0; i < 8; ++i) {
            const std::int32_t x1 = rnd.below(1400) - 380, y1 = rnd.below(1100) - 310;
            const std::int32_t x2 = rnd.below(1400) - 380, y2 = rnd.below(1100) - 310;
            const ClippedLine cl = clip_line(x1, y1, x2, y2, 20, 10, 600, 470);
            h.add_value(cl.visible);
            h.add_value(cl.x1), h.add_value(cl.y1), h.add_value(cl.x2), h.add_value(cl.y2);
            h.add_value(cl.style_phase);
            draw_clipped_line(rt, x1, y1, x2, y2, static_cast<std::uint32_t>(colour(rnd)));
            set_pixel_clipped(rt, x2, y1, static_cast<std::uint32_t>(colour(rnd)));
            h.add_value(to_pixel_x(rt, coordinate(rnd, 640)));
            h.add_value(to_pixel_y(rt, coordinate(rnd, 480)));
        }
        fold(h);
        check("lines/" + std::to_string(c), h, c % 4 == 3 ? Page::NotKept : Page::Kept);
    }
    finish();
}

// Circles, arcs with and without radius lines, wrapped arcs, ellipses, huge radii.
TEST_F(PictureIdentity, RandomCirclesArcsAndEllipses) {
    Random rnd(31415926);
    const std::uint16_t modes[] = {12, 12, 12, 12, 1, 2, 9, 13};
    for (int c = 0; c < 80; ++c) {
        fresh_page();
        random_view(rnd);
        page().mode = modes[rnd.below(8)];  // the default aspect only
        Fnv1a h;
        for (int i = 0; i < 12; ++i) {
            random_circle(rnd);
            forget_error();
            fold(h);
        }
        page().mode = 12;
        check("circles/" + std::to_string(c), h, Page::Kept);
    }
    finish();
}

// Fills of regions bounded by circles, lines and boxes, of noisy pages, and of the clock's
// small disks at fractional centres.
TEST_F(PictureIdentity, RandomFills) {
    Random rnd(27182818);
    for (int c = 0; c < 60; ++c) {
        fresh_page();
        random_view(rnd);
        const std::int32_t border = 1 + rnd.below(15);
        Fnv1a h;
        if (c % 5 == 4) {
            for (int i = 0; i < 640 * 480; ++i) {
                page().pixels[i] =
                    static_cast<std::uint8_t>(rnd.chance(45) ? border : rnd.below(16));
            }
        } else {
            for (int i = 0; i < 10; ++i) {
                const double x = rnd.uniform(-40, 680), y = rnd.uniform(-40, 520);
                if (rnd.chance(60)) {
                    draw_circle(rt, x, y, rnd.uniform(0, 200), border, 0, 0, 1, kCircleColor);
                } else {
                    const double x2 = rnd.uniform(-40, 680), y2 = rnd.uniform(-40, 520);
                    const std::int32_t kind = rnd.chance(70) ? kLine : kBox;
                    draw_line(rt, static_cast<float>(x), static_cast<float>(y),
                              static_cast<float>(x2), static_cast<float>(y2), border, kind, 0,
                              kLineFirstPoint | kLineColor);
                }
            }
        }
        for (int i = 0; i < 6; ++i) {
            random_fill(rnd, border);
            forget_error();
            fold(h);
        }
        // A small disk and its fill, as the hands have them.
        const double cx = rnd.uniform(10, 630), cy = rnd.uniform(10, 470);
        const std::int32_t disk = 1 + rnd.below(15);
        draw_circle(rt, cx, cy, 2 + rnd.below(12), disk, 0, 0, 0, kCircleColor);
        paint_region(rt, 0, 0, disk, 0, nullptr, kPaintRelative | kPaintFill);
        forget_error();
        fold(h);
        check("fills/" + std::to_string(c), h, c % 5 == 4 ? Page::NotKept : Page::Kept);
    }
    finish();
}

// ---------------------------------------------------------------------------------------------
// Lines against a plain single-precision model, on pages small and large
// ---------------------------------------------------------------------------------------------

// Every visited pixel: the minor coordinate accumulates the single-precision slope and is
// rounded half away from zero; the pattern turns before each pixel.
void model_line(std::vector<std::uint8_t>& pixels, int width, int height, int x1, int y1, int x2,
                int y2, std::uint8_t value, std::uint32_t style) {
    std::uint32_t pattern = (style & 0xFFFFu) * 65537u;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool x_major = dx > dy;
    const int count = x_major ? dx : dy;
    const int major_step = x_major ? (x2 < x1 ? -1 : 1) : (y2 < y1 ? -1 : 1);
    const float slope =
        count == 0 ? 0.0f
                   : static_cast<float>(x_major ? y2 - y1 : x2 - x1) / static_cast<float>(count);
    float c = static_cast<float>(x_major ? y1 : x1);
    int major = x_major ? x1 : y1;
    for (int i = 0; i <= count; ++i) {
        pattern = (pattern << 1) | (pattern >> 31);
        const double t = c;
        const int minor = static_cast<int>(t < 0 ? t - 0.5 : t + 0.5);
        const int x = x_major ? major : minor, y = x_major ? minor : major;
        if ((pattern & 1) && x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<std::size_t>(y) * width + x] = value;
        }
        major += major_step;
        c += slope;
    }
}

class LineModel : public testing::Mode12Test {
  protected:
    // Random lines with both ends on a page of the given size, up to `longest` pixels long.
    void compare(int width, int height, int longest, std::uint32_t seed) {
        ScreenImage big;
        testing::init_graphics_page(big, width, height);

        std::vector<std::uint8_t> expected(big.owned_pixels.size(), 0);
        Random rnd(seed);
        for (int i = 0; i < 3000; ++i) {
            const int x1 = rnd.below(width), y1 = rnd.below(height);
            const int len = rnd.below(longest + 1);
            const int x2 = std::clamp(x1 + rnd.below(2 * len + 1) - len, 0, width - 1);
            const int y2 = std::clamp(y1 + rnd.below(2 * len + 1) - len, 0, height - 1);
            const std::int32_t style =
                rnd.chance(50) ? 0xFFFF : (rnd.chance(50) ? 0x0707 : rnd.below(65536));
            const auto value = static_cast<std::uint8_t>(1 + rnd.below(15));
            ASSERT_EQ(draw_line(big, static_cast<float>(x1), static_cast<float>(y1),
                                static_cast<float>(x2), static_cast<float>(y2), value, kLine, style,
                                kLineFirstPoint | kLineColor | kLineStyle),
                      0);
            model_line(expected, width, height, x1, y1, x2, y2, value,
                       static_cast<std::uint32_t>(style));
            if (i % 500 == 499) {
                ASSERT_TRUE(big.owned_pixels == expected) << "after line " << i;
            }
        }
    }
};

TEST_F(LineModel, ClockPage) {
    compare(640, 480, 700, 11);
}
TEST_F(LineModel, LargePage) {
    compare(8000, 6000, 1500, 12);
}
TEST_F(LineModel, TallNarrowPage) {
    compare(300, 40000, 900, 13);
}

// ---------------------------------------------------------------------------------------------
// Fills against a plain model: the 4-connected region of pixels other than the border colour
// around the seed, within the view, painted with the fill colour
// ---------------------------------------------------------------------------------------------

void model_fill(std::vector<std::uint8_t>& pixels, int width, int left, int top, int right,
                int bottom, int sx, int sy, std::uint8_t fill, std::uint8_t border) {
    if (pixels[sy * width + sx] == border) return;
    std::vector<std::uint8_t> seen(pixels.size(), 0);
    std::vector<std::pair<int, int>> todo{{sx, sy}};
    seen[sy * width + sx] = 1;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        pixels[y * width + x] = fill;
        const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& [nx, ny] : around) {
            if (nx < left || nx > right || ny < top || ny > bottom) continue;
            const int i = ny * width + nx;
            if (seen[i] || pixels[i] == border) continue;
            seen[i] = 1;
            todo.push_back({nx, ny});
        }
    }
}

TEST_F(PictureIdentity, FillsMatchTheRegionModel) {
    Random rnd(5550123);
    for (int c = 0; c < 150; ++c) {
        fresh_page();
        ScreenImage& p = page();
        // Noise of several densities, or outlines, with the border colour among other colours.
        const auto border = static_cast<std::uint8_t>(1 + rnd.below(15));
        const int density = 20 + rnd.below(45);
        if (c % 3 != 2) {
            for (int i = 0; i < 640 * 480; ++i) {
                p.pixels[i] =
                    static_cast<std::uint8_t>(rnd.chance(density) ? border : rnd.below(16));
            }
        } else {
            for (int i = 0; i < 25; ++i) {
                const double x = rnd.uniform(-40, 680), y = rnd.uniform(-40, 520);
                draw_circle(rt, x, y, rnd.uniform(0, 150), border, 0, 0, 1, kCircleColor);
            }
        }
        if (rnd.chance(50)) {
            p.view_x1 = rnd.below(200);
            p.view_y1 = rnd.below(200);
            p.view_x2 = 639 - rnd.below(200);
            p.view_y2 = 479 - rnd.below(200);
        }
        const int sx = p.view_x1 + rnd.below(p.view_x2 - p.view_x1 + 1);
        const int sy = p.view_y1 + rnd.below(p.view_y2 - p.view_y1 + 1);
        // The border colour itself as the fill (no border passed), or another fill colour.
        const bool own_border = rnd.chance(50);
        const auto fill = own_border ? border : static_cast<std::uint8_t>(rnd.below(16));
        std::vector<std::uint8_t> expected = testing::page_bytes(p);
        model_fill(expected, 640, p.view_x1, p.view_y1, p.view_x2, p.view_y2, sx, sy, fill, border);
        paint_region(rt, static_cast<float>(sx), static_cast<float>(sy), fill, border, nullptr,
                     own_border ? kPaintFill : kPaintFill | kPaintBorder);
        ASSERT_TRUE(testing::pages_equal(expected, p, "fill_model_" + std::to_string(c)))
            << "case " << c;
    }
}

}  // namespace
}  // namespace ulm
