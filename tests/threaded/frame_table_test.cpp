// The frame table shared by frame_thread's builds and the window's redisplay passes, with both
// sides on their own threads: the window only ever shows complete frames, never an older one
// after a newer, and ends on the last page built. Under ThreadSanitizer this also checks that
// every look at the states and orders goes through the table's lock or its atomics.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "present/present.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

TEST(FrameTable, BuildsAndRedisplaysOnTwoThreads) {
    testing::ScriptedMessageBoxes boxes;
    testing::FixedClock clock;
    Runtime rt(&boxes, &clock);
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    ScreenImage& page = *rt.pages.display_page;
    PresentState& p = rt.present;
    const std::size_t n = static_cast<std::size_t>(page.width) * page.height;
    constexpr int kBuilds = 60;

    std::atomic<bool> built_all{false};
    std::thread frame_side([&] {
        for (int i = 1; i <= kBuilds; ++i) {
            // Each page is one colour, so a frame mixing two was caught half-way.
            std::memset(page.pixels, 1 + i % 15, n);
            build_frame(rt);
            if (i % 3 == 0) build_frame(rt);  // an unchanged page now and then
        }
        built_all.store(true);
    });

    std::int64_t last_order = 0;
    int passes = 0, torn = 0, backwards = 0;
    std::uint32_t shown_colour = 0;
    // A slow window: it keeps asking, but draws only after a few more builds, so that
    // frame_thread fills every free frame and reuses Ready ones while the window looks at them.
    std::int64_t draw_after = 0;
    auto redisplay = [&](bool at_once) {
        if (!redraw_needed(p, false, false)) return;
        if (!at_once && p.frames.last_built_order() < draw_after) return;
        draw_after = p.frames.last_built_order() + 4;
        bool is_new = false;
        const DisplayFrame* shown = p.frames.take_frame_to_show(is_new);
        if (!shown) return;
        const DisplayFrame& f = *shown;
        if (f.order < last_order) ++backwards;
        last_order = f.order;
        shown_colour = f.pixels[0];
        for (std::size_t i = 0; i < n; i += 509) torn += f.pixels[i] != shown_colour;
        torn += f.pixels[n - 1] != shown_colour;
        finish_presentation(p, false);
        ++passes;
    };
    while (!built_all.load()) redisplay(false);
    frame_side.join();
    redisplay(true);

    EXPECT_GT(passes, 1);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(shown_colour, page.palette[1 + kBuilds % 15]);
    EXPECT_FALSE(redraw_needed(p, false, false));
    EXPECT_TRUE(boxes.shown.empty());  // a free frame was always found
}

}  // namespace
}  // namespace ulm
