// Building DisplayFrames from the display page: the change test, the frame-state protocol and the
// display-mode cycle.
#include <algorithm>
#include <functional>
#include <optional>

#include "host.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::Mode12Test;
using testing::RuntimeTest;

class FrameTest : public Mode12Test {
  protected:
    PresentState& p() { return rt().present; }
    DisplayFrame& frame(int i) { return p().frames[i]; }
    std::vector<std::int32_t> states() {
        return {frame(0).state.load(), frame(1).state.load(), frame(2).state.load()};
    }
    std::vector<std::int64_t> orders() { return {frame(0).order, frame(1).order, frame(2).order}; }
    void change_page() { page().pixels[p().frame_order.load() % 1000] ^= 1; }
};

TEST_F(FrameTest, FirstBuildFillsTheHighestEmptyFrame) {
    page().pixels[2 * 640 + 3] = 15;
    page().pixels[479 * 640 + 639] = 9;
    build_frame();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{Empty, Empty, Ready}));
    const DisplayFrame& f = frame(2);
    EXPECT_EQ(f.order, 1);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.capacity, 640 * 480 * 4);
    EXPECT_EQ(f.pixels[2 * 640 + 3], default_palette[15]);
    EXPECT_EQ(f.pixels[479 * 640 + 639], default_palette[9]);
    EXPECT_EQ(f.pixels[0], default_palette[0]);
    EXPECT_EQ(p().last_built_order.load(), 1);
    EXPECT_EQ(p().frame_order.load(), 2);
    EXPECT_TRUE(p().previous_frame_valid.load());
}

TEST_F(FrameTest, AnUnchangedPageBuildsNoFrameButAdvancesTheBuildOrder) {
    build_frame();
    build_frame();
    build_frame();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{Empty, Empty, Ready}));
    EXPECT_EQ(frame(2).order, 1);
    EXPECT_EQ(p().last_built_order.load(), 3);
    EXPECT_EQ(p().frame_order.load(), 4);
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
        {"display mode changed", [](ScreenImage&, PresentState& ps) { ps.force_rebuild = true; },
         true},
        {"page replaced under page_lock",
         [](ScreenImage&, PresentState& ps) { ps.previous_frame_valid = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_runtime(&boxes, &clock);
        screen_mode(12, 0, 0, 0, 0, 1);
        build_frame();
        c.change(page(), p());
        build_frame();
        EXPECT_EQ(frame(1).state.load(), c.builds ? Ready : Empty);
        EXPECT_EQ(p().last_built_order.load(), 2);
        EXPECT_FALSE(p().force_rebuild.load());
        EXPECT_TRUE(p().previous_frame_valid.load());
    }
    // The palette entry shows in the new frame.
    reset_runtime(&boxes, &clock);
    screen_mode(12, 0, 0, 0, 0, 1);
    page().pixels[7] = 15;
    build_frame();
    page().palette[15] = 0xFF123456;
    build_frame();
    EXPECT_EQ(frame(1).pixels[7], 0xFF123456u);
    EXPECT_EQ(frame(2).pixels[7], default_palette[15]);
}

TEST_F(FrameTest, ReadyFramesAreReusedOldestFirstAndShowingNever) {
    for (int i = 0; i < 3; ++i) {
        change_page();
        build_frame();
    }
    EXPECT_EQ(states(), (std::vector<std::int32_t>{Ready, Ready, Ready}));
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{3, 2, 1}));
    change_page();
    build_frame();
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{3, 2, 4}));

    // The window shows the newest; the oldest Ready frame is the next one built.
    frame(2).state = Showing;
    frame(1).state = Empty;
    change_page();
    build_frame();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{Ready, Ready, Showing}));
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{3, 5, 4}));
    change_page();
    build_frame();
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{6, 5, 4}));
    // An unchanged page puts the chosen frame back to Empty, whatever it was before.
    build_frame();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{Ready, Empty, Showing}));
    EXPECT_EQ(p().last_built_order.load(), 7);
}

TEST_F(FrameTest, NoFreeFrameIsReportedAndLeavesTheFlagsAlone) {
    for (int i = 0; i < 3; ++i) frame(i).state = Showing;
    p().auto_display = -1;
    p().force_rebuild = true;
    build_frame();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Alert");
    EXPECT_EQ(boxes.shown[0].text, "Software frame buffer: Failed to find available frame");
    EXPECT_EQ(p().auto_display.load(), -1);
    EXPECT_TRUE(p().force_rebuild.load());
    EXPECT_EQ(p().frame_order.load(), 1);
}

TEST_F(FrameTest, APageLockRequestIsGrantedAndNothingIsBuilt) {
    p().page_lock = 1;
    build_frame();
    EXPECT_EQ(p().page_lock.load(), 2);
    EXPECT_EQ(states(), (std::vector<std::int32_t>{Empty, Empty, Empty}));
    EXPECT_EQ(p().frame_order.load(), 1);
    p().page_lock = 0;
    build_frame();
    EXPECT_EQ(frame(2).state.load(), Ready);
}

TEST_F(FrameTest, OneMoreFrameThenBuildOnRequestOnly) {
    p().auto_display = -1;
    build_frame();
    EXPECT_EQ(p().auto_display.load(), 0);
    EXPECT_EQ(frame(2).state.load(), Ready);
}

// The window side: a redisplay pass draws only when there is something new to show, so an idle
// prompt costs nothing; a picture drawn while suspended is not swapped in, and is shown at the
// first pass after the resume even though no newer frame was built.
TEST_F(FrameTest, TheWindowRedrawsOnlyWhatIsNewAndShowsWhatPauseHeldBack) {
    auto suspended = [] { return (rt().life.suspended.load() & 1) != 0; };
    int shown = -1;
    // One redisplay pass with the drawing it asks for: whether the buffers were swapped, or
    // nothing when nothing was drawn.
    auto pass = [&]() -> std::optional<bool> {
        if (!redraw_needed(p(), suspended())) return std::nullopt;
        bool is_new = false;
        shown = take_frame_to_show(p(), is_new);
        if (shown < 0) return std::nullopt;
        return finish_presentation(p(), p().last_built_order.load(), suspended());
    };
    EXPECT_EQ(pass(), std::nullopt);  // nothing built yet
    build_frame();
    EXPECT_EQ(pass(), true);
    build_frame();  // an unchanged page
    EXPECT_EQ(pass(), std::nullopt);

    // Text typed ahead reaches the page, then Pause: the next frame is built while suspended.
    page().pixels[640 + 8] = 15;
    on_system_key(keycode::kPause, +1);
    build_frame();
    EXPECT_EQ(pass(), false);  // drawn but held back
    ASSERT_GE(shown, 0);
    EXPECT_EQ(frame(shown).pixels[640 + 8], default_palette[15]);
    EXPECT_EQ(pass(), std::nullopt);  // and not drawn again while suspended
    build_frame();
    EXPECT_EQ(pass(), std::nullopt);

    key_down(keycode::kLeftShift);  // resumes
    ASSERT_FALSE(suspended());
    EXPECT_EQ(pass(), true);
    EXPECT_EQ(frame(shown).pixels[640 + 8], default_palette[15]);
    EXPECT_EQ(pass(), std::nullopt);

    // A window resized or a display mode asked for is redrawn without a new frame.
    p().window_resized = 1;
    EXPECT_TRUE(redraw_needed(p(), false));
    p().window_resized = 0;
    p().mode_request = FullScreenStretched;
    EXPECT_TRUE(redraw_needed(p(), false));
}

TEST_F(RuntimeTest, TextPageFramesShowTheCellsInTheirColours) {
    create_text_mode_page();
    build_frame();
    DisplayFrame& blank = rt().present.frames[2];
    ASSERT_EQ(blank.state.load(), Ready);
    EXPECT_EQ(blank.width, 640);
    EXPECT_EQ(blank.height, 400);
    EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(),
                            [](std::uint32_t v) { return v == default_palette[0]; }));

    ScreenImage& page = *rt().pages.display_page;
    page.cursor_visible = 0;
    const std::string text = "Hi!";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t cell = (2 * 80 + 4 + i) * 2;  // row 3, columns 5..7
        page.pixels[cell] = static_cast<std::uint8_t>(text[i]);
        page.pixels[cell + 1] = 0x1E;  // yellow on blue
    }
    build_frame();
    DisplayFrame& f = rt().present.frames[1];
    ASSERT_EQ(f.state.load(), Ready);
    EXPECT_EQ(testing::read_cells(f.pixels.data(), f.width, f.height, 3, 5, 3), text);
    EXPECT_EQ(f.pixels[(2 * 16) * 640 + 4 * 8], default_palette[1]);  // glyph row 0 is blank
    EXPECT_EQ(f.pixels[(2 * 16 + 5) * 640 + 4 * 8 + 1], default_palette[14]);  // part of the H
}

TEST_F(RuntimeTest, FrameBuffersGrowWithThePageAndNeverShrink) {
    create_text_mode_page();
    build_frame();
    EXPECT_EQ(rt().present.frames[2].capacity, 640 * 400 * 4);
    screen_mode(12, 0, 0, 0, 0, 1);
    rt().present.frames[2].state = Empty;
    rt().present.frames[1].state = Showing;
    build_frame();
    EXPECT_EQ(rt().present.frames[2].capacity, 640 * 480 * 4);
    EXPECT_EQ(rt().present.frames[2].height, 480);
}

TEST_F(RuntimeTest, AltEnterCyclesFiveCombinations) {
    PresentState& p = rt().present;
    struct Step {
        std::int32_t request;
        std::int32_t smooth;
    };
    // Pressed quicker than the window applies anything: the requests replace each other.
    const Step quick[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {-1, 0}};
    for (const Step& s : quick) {
        p.force_rebuild = false;
        request_next_display_mode(p);
        EXPECT_EQ(p.mode_request.load(), s.request);
        EXPECT_EQ(p.smooth_scaling.load(), s.smooth);
        EXPECT_TRUE(p.force_rebuild.load());
    }
    // With the window taking each request before the next press.
    const Step applied[] = {{1, 0}, {-1, 1}, {2, 0}, {-1, 1}, {0, 0}};
    for (const Step& s : applied) {
        request_next_display_mode(p);
        EXPECT_EQ(p.mode_request.load(), s.request);
        EXPECT_EQ(p.smooth_scaling.load(), s.smooth);
        if (p.mode_request.load() != -1) p.display_mode = p.mode_request.exchange(-1);
    }
    EXPECT_EQ(p.display_mode.load(), Windowed);
}

}  // namespace
}  // namespace ulm
