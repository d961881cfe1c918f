// Building DisplayFrames from the display page: the change test, the frame table's state protocol
// and the display-mode cycle.
#include <algorithm>
#include <functional>
#include <optional>

#include "host.h"
#include "runtime/keyboard.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::Mode12Test;
using testing::RuntimeTest;

class FrameTest : public Mode12Test {
  protected:
    PresentState& p() { return rt.present; }
    FrameTable& table() { return p().frames; }
    const DisplayFrame& frame(int i) { return table().frame(i); }
    std::vector<FrameState> states() {
        return {table().state(0), table().state(1), table().state(2)};
    }
    std::vector<std::int64_t> orders() {
        return {table().order(0), table().order(1), table().order(2)};
    }
    void change_page() { page().pixels[table().next_order() % 1000] ^= 1; }
};

TEST_F(FrameTest, FirstBuildFillsTheHighestEmptyFrame) {
    page().pixels[2 * 640 + 3] = 15;
    page().pixels[479 * 640 + 639] = 9;
    build_frame(rt);
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Empty, FrameState::Empty, FrameState::Ready}));
    const DisplayFrame& f = frame(2);
    EXPECT_EQ(f.order, 1);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.capacity, 640 * 480 * 4);
    EXPECT_EQ(f.pixels[2 * 640 + 3], default_palette[15]);
    EXPECT_EQ(f.pixels[479 * 640 + 639], default_palette[9]);
    EXPECT_EQ(f.pixels[0], default_palette[0]);
    EXPECT_EQ(table().last_built_order(), 1);
    EXPECT_EQ(table().next_order(), 2);
    EXPECT_TRUE(p().previous_frame_valid.load());
}

TEST_F(FrameTest, AnUnchangedPageBuildsNoFrameButAdvancesTheBuildOrder) {
    build_frame(rt);
    build_frame(rt);
    build_frame(rt);
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Empty, FrameState::Empty, FrameState::Ready}));
    EXPECT_EQ(frame(2).order, 1);
    EXPECT_EQ(table().last_built_order(), 3);
    EXPECT_EQ(table().next_order(), 4);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FrameTest, WhatCountsAsAChange) {
    struct Case {
        const char* name;
        std::function<void(ScreenImage&, PresentState&)> change;
        bool builds;
    };
    const Case cases[] = {
        {"nothing", [](ScreenImage&, PresentState&) {}, false},
        {"one pixel", [](ScreenImage& pg, PresentState&) { pg.pixels[12345] = 4; }, true},
        {"palette entry 15 alone",
         [](ScreenImage& pg, PresentState&) { pg.palette[15] = 0xFF123456; }, true},
        {"palette entry 16 (not shown in 16 colours)",
         [](ScreenImage& pg, PresentState&) { pg.palette[16] = 0xFF123456; }, false},
        {"display mode changed",
         [](ScreenImage&, PresentState& ps) { request_next_display_mode(ps); }, true},
        {"page replaced under page_lock", [](ScreenImage&, PresentState& ps) { page_replaced(ps); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew_runtime();
        screen_mode(rt, 12, 0, 0, 0, 0, 1);
        build_frame(rt);
        c.change(page(), p());
        build_frame(rt);
        EXPECT_EQ(table().state(1), c.builds ? FrameState::Ready : FrameState::Empty);
        EXPECT_EQ(table().last_built_order(), 2);
        EXPECT_FALSE(p().force_rebuild.load());
        EXPECT_TRUE(p().previous_frame_valid.load());
    }
    // The palette entry shows in the new frame.
    renew_runtime();
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    page().pixels[7] = 15;
    build_frame(rt);
    page().palette[15] = 0xFF123456;
    build_frame(rt);
    EXPECT_EQ(frame(1).pixels[7], 0xFF123456u);
    EXPECT_EQ(frame(2).pixels[7], default_palette[15]);
}

TEST_F(FrameTest, ReadyFramesAreReusedOldestFirstAndShowingNever) {
    for (int i = 0; i < 3; ++i) {
        change_page();
        build_frame(rt);
    }
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Ready, FrameState::Ready, FrameState::Ready}));
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{3, 2, 1}));
    change_page();
    build_frame(rt);
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{3, 2, 4}));

    // The window takes the newest; the older ones go back to Empty and are built first.
    bool is_new = false;
    EXPECT_EQ(table().take_frame_to_show(is_new), &frame(2));
    EXPECT_TRUE(is_new);
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Empty, FrameState::Empty, FrameState::Showing}));
    change_page();
    build_frame(rt);
    change_page();
    build_frame(rt);
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Ready, FrameState::Ready, FrameState::Showing}));
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{6, 5, 4}));
    // Then the oldest Ready frame, never the Showing one even though it is older.
    change_page();
    build_frame(rt);
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{6, 7, 4}));
    // An unchanged page puts the chosen frame back to Empty, whatever it was before.
    build_frame(rt);
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Empty, FrameState::Ready, FrameState::Showing}));
    EXPECT_EQ(table().last_built_order(), 8);
}

TEST_F(FrameTest, NoFreeFrameIsReportedAndLeavesTheFlagsAlone) {
    // Every frame claimed by a build that has not finished.
    for (int i = 0; i < 3; ++i) ASSERT_GE(table().begin_build(), 0);
    const std::int64_t next = table().next_order();
    build_last_frame(p());
    request_next_display_mode(p());  // a rebuild asked for
    build_frame(rt);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Alert");
    EXPECT_EQ(boxes.shown[0].text, "Software frame buffer: Failed to find available frame");
    EXPECT_TRUE(last_frame_pending(p()));
    EXPECT_TRUE(p().force_rebuild.load());
    EXPECT_EQ(table().next_order(), next);
}

TEST_F(FrameTest, APageLockRequestIsGrantedAndNothingIsBuilt) {
    p().page_lock = PageLock::Requested;
    build_frame(rt);
    EXPECT_EQ(p().page_lock.load(), PageLock::Granted);
    EXPECT_EQ(states(),
              (std::vector<FrameState>{FrameState::Empty, FrameState::Empty, FrameState::Empty}));
    EXPECT_EQ(table().next_order(), 1);
    p().page_lock = PageLock::Free;
    build_frame(rt);
    EXPECT_EQ(table().state(2), FrameState::Ready);
}

TEST_F(FrameTest, OneMoreFrameThenBuildOnRequestOnly) {
    build_last_frame(p());
    build_frame(rt);
    EXPECT_FALSE(last_frame_pending(p()));
    EXPECT_FALSE(frames_built_automatically(p()));
    EXPECT_EQ(table().state(2), FrameState::Ready);
}

// The window side: a redisplay pass draws only when there is something new to show, so an idle
// prompt costs nothing; a picture drawn while suspended is not swapped in, and is shown at the
// first pass after the resume even though no newer frame was built.
TEST_F(FrameTest, TheWindowRedrawsOnlyWhatIsNewAndShowsWhatPauseHeldBack) {
    auto suspended = [&] { return (rt.life.suspended.load() & 1) != 0; };
    const DisplayFrame* shown = nullptr;
    // One redisplay pass with the drawing it asks for: whether the buffers were swapped, or
    // nothing when nothing was drawn.
    auto pass = [&]() -> std::optional<bool> {
        if (!redraw_needed(p(), suspended(), false)) return std::nullopt;
        bool is_new = false;
        shown = table().take_frame_to_show(is_new);
        if (!shown) return std::nullopt;
        return finish_presentation(p(), suspended());
    };
    EXPECT_EQ(pass(), std::nullopt);  // nothing built yet
    build_frame(rt);
    EXPECT_EQ(pass(), true);
    build_frame(rt);  // an unchanged page
    EXPECT_EQ(pass(), std::nullopt);

    // Text typed ahead reaches the page, then Pause: the next frame is built while suspended.
    page().pixels[640 + 8] = 15;
    on_system_key(rt, keycode::kPause, +1);
    build_frame(rt);
    EXPECT_EQ(pass(), false);  // drawn but held back
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pixels[640 + 8], default_palette[15]);
    EXPECT_EQ(pass(), std::nullopt);  // and not drawn again while suspended
    build_frame(rt);
    EXPECT_EQ(pass(), std::nullopt);

    key_down(rt, keycode::kLeftShift);  // resumes
    ASSERT_FALSE(suspended());
    EXPECT_EQ(pass(), true);
    EXPECT_EQ(shown->pixels[640 + 8], default_palette[15]);
    EXPECT_EQ(pass(), std::nullopt);

    // A window resized or a display mode asked for is redrawn without a new frame.
    EXPECT_TRUE(redraw_needed(p(), false, true));
    p().mode_request = DisplayMode::FullScreenStretched;
    EXPECT_TRUE(redraw_needed(p(), false, false));
}

TEST_F(RuntimeTest, TextPageFramesShowTheCellsInTheirColours) {
    create_text_mode_page(rt);
    build_frame(rt);
    const FrameTable& table = rt.present.frames;
    const DisplayFrame& blank = table.frame(2);
    ASSERT_EQ(table.state(2), FrameState::Ready);
    EXPECT_EQ(blank.width, 640);
    EXPECT_EQ(blank.height, 400);
    EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(),
                            [](std::uint32_t v) { return v == default_palette[0]; }));

    ScreenImage& page = *rt.pages.display_page;
    page.cursor_visible = 0;
    const std::string text = "Hi!";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t cell = (2 * 80 + 4 + i) * 2;  // row 3, columns 5..7
        page.pixels[cell] = static_cast<std::uint8_t>(text[i]);
        page.pixels[cell + 1] = 0x1E;  // yellow on blue
    }
    build_frame(rt);
    const DisplayFrame& f = table.frame(1);
    ASSERT_EQ(table.state(1), FrameState::Ready);
    EXPECT_EQ(testing::read_cells(f.pixels.data(), f.width, f.height, 3, 5, 3), text);
    EXPECT_EQ(f.pixels[(2 * 16) * 640 + 4 * 8], default_palette[1]);  // glyph row 0 is blank
    EXPECT_EQ(f.pixels[(2 * 16 + 5) * 640 + 4 * 8 + 1], default_palette[14]);  // part of the H
}

TEST_F(RuntimeTest, FrameBuffersGrowWithThePageAndNeverShrink) {
    const FrameTable& table = rt.present.frames;
    auto change_page = [&] { rt.pages.display_page->pixels[0] ^= 1; };
    create_text_mode_page(rt);
    build_frame(rt);
    EXPECT_EQ(table.frame(2).capacity, 640 * 400 * 4);
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    build_frame(rt);  // frame 1
    change_page();
    build_frame(rt);  // frame 0
    change_page();
    build_frame(rt);  // frame 2 again, the oldest FrameState::Ready one, now for the taller page
    EXPECT_EQ(table.frame(2).capacity, 640 * 480 * 4);
    EXPECT_EQ(table.frame(2).height, 480);
    screen_mode(rt, 0, 0, 0, 0, 0, 1);
    build_frame(rt);  // frame 1 again, for the shorter page
    EXPECT_EQ(table.frame(1).height, 400);
    EXPECT_EQ(table.frame(1).capacity, 640 * 480 * 4);
}

TEST_F(RuntimeTest, AltEnterCyclesFiveCombinations) {
    PresentState& p = rt.present;
    struct Step {
        std::int32_t request;
        std::int32_t smooth;
    };
    // Pressed quicker than the window applies anything: the requests replace each other.
    const Step quick[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {-1, 0}};
    for (const Step& s : quick) {
        p.force_rebuild = false;
        request_next_display_mode(p);
        EXPECT_EQ(static_cast<std::int32_t>(p.mode_request.load()), s.request);
        EXPECT_EQ(p.smooth_scaling.load(), s.smooth != 0);
        EXPECT_TRUE(p.force_rebuild.load());
    }
    // With the window taking each request before the next press.
    const Step applied[] = {{1, 0}, {-1, 1}, {2, 0}, {-1, 1}, {0, 0}};
    for (const Step& s : applied) {
        request_next_display_mode(p);
        EXPECT_EQ(static_cast<std::int32_t>(p.mode_request.load()), s.request);
        EXPECT_EQ(p.smooth_scaling.load(), s.smooth != 0);
        if (p.mode_request.load() != kNoModeRequest) {
            p.display_mode = p.mode_request.exchange(kNoModeRequest);
        }
    }
    EXPECT_EQ(p.display_mode.load(), DisplayMode::Windowed);
}

// The table on its own, without a page or a runtime: the two sides' operations in one order
// that two threads could produce.
TEST(FrameTableAlone, ABuildClaimsNeitherTheShownFrameNorHidesAFinishedOne) {
    FrameTable table;
    bool is_new = true;
    EXPECT_EQ(table.take_frame_to_show(is_new), nullptr);
    EXPECT_FALSE(is_new);
    EXPECT_FALSE(table.newer_frame_ready());

    for (int i = 0; i < 3; ++i) table.publish(table.begin_build());  // orders 1, 2, 3 in 2, 1, 0
    // The oldest Ready frame is claimed and renumbered: the window must not take it half-built.
    const int rebuilt = table.begin_build();
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(table.order(2), 4);
    const DisplayFrame* shown = table.take_frame_to_show(is_new);
    EXPECT_EQ(shown, &table.frame(0));
    EXPECT_TRUE(is_new);
    EXPECT_EQ(table.state(1), FrameState::Empty);  // older than the one on show
    EXPECT_EQ(table.state(2), FrameState::Building);
    EXPECT_FALSE(table.newer_frame_ready());
    EXPECT_EQ(table.newest_frame_order(), 3);

    table.publish(rebuilt);
    EXPECT_TRUE(table.newer_frame_ready());
    EXPECT_EQ(table.take_frame_to_show(is_new), &table.frame(2));
    EXPECT_TRUE(is_new);
    EXPECT_EQ(table.state(0), FrameState::Empty);
    EXPECT_EQ(table.take_frame_to_show(is_new), &table.frame(2));
    EXPECT_FALSE(is_new);

    // A dropped build leaves the one on show and still counts as built.
    const int unchanged = table.begin_build();
    table.drop(unchanged);
    EXPECT_EQ(table.state(unchanged), FrameState::Empty);
    EXPECT_EQ(table.last_built_order(), 5);
    EXPECT_EQ(table.newest_frame_order(), 4);
    EXPECT_FALSE(table.newer_frame_ready());
}

TEST(FrameTableAlone, FullTableRefusesAClaimAndKeepsItsOrder) {
    FrameTable table;
    bool is_new = false;
    table.publish(table.begin_build());
    table.take_frame_to_show(is_new);  // frame 2 on show
    EXPECT_GE(table.begin_build(), 0);
    EXPECT_GE(table.begin_build(), 0);
    EXPECT_EQ(table.begin_build(), -1);
    EXPECT_EQ(table.next_order(), 4);
    EXPECT_EQ(table.state(2), FrameState::Showing);
}

}  // namespace
}  // namespace ulm
