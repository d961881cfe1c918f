// The display page changes hands only under page_lock: a mode switch replaces (frees) the page
// while frame_thread may be filling a frame from it. A stop that comes while the switch waits
// for the grant must leave the page alone, since a build that began before the request is still
// reading it. Under AddressSanitizer a page freed under a build is a use after free; under
// ThreadSanitizer an unordered replacement is a race on the page pointer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "present/present.h"
#include "runtime/lifecycle.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

// Runs one mode switch the way the program thread does; a stopped host run parks the program
// thread by unwinding it, which ends up here. True when the switch returned normally.
bool switch_mode(Runtime& rt, std::int32_t mode) {
    try {
        screen_mode(rt, mode, 0, 0, 0, 0, 1);
        return true;
    } catch (...) {
        return false;
    }
}

TEST(PageLock, StopWhileWaitingForTheGrantLeavesThePage) {
    testing::ScriptedMessageBoxes boxes;
    testing::FixedClock clock;
    Runtime rt(&boxes, &clock);
    rt.life.hosted = true;  // parking unwinds the thread instead of sleeping for ever
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    ScreenImage* const page = rt.pages.display_page;
    std::uint8_t* const pixels = page->pixels;
    // frame_thread runs, but is busy with a build (nobody grants), and the run is being stopped.
    frame_thread_starting(rt.present);
    rt.life.stop_program.store(1);

    EXPECT_FALSE(switch_mode(rt, 0));
    EXPECT_EQ(rt.pages.display_page, page);
    EXPECT_EQ(page->pixels, pixels);
    EXPECT_EQ(page->mode, 12);
    // The page is still whole: the build that holds it can go on reading every byte.
    EXPECT_EQ(build_frame(rt.present, rt.pages.display_page), BuildResult::PageLocked);
}

// frame_thread builds without pause while the program thread switches between the text and the
// graphics screen; the run is stopped at a random moment of the switching, several times over.
TEST(PageLock, ModeSwitchesWhileFramesAreFilledThenAStop) {
    std::mt19937 random(20260314);
    for (int round = 0; round < 12; ++round) {
        testing::ScriptedMessageBoxes boxes;
        testing::FixedClock clock;
        Runtime rt(&boxes, &clock);
        rt.life.hosted = true;
        create_text_mode_page(rt);
        frame_thread_starting(rt.present);

        std::atomic<bool> program_done{false};
        std::atomic<int> switches{0};
        std::thread frame_side([&] {
            while (!program_done.load(std::memory_order_acquire)) build_frame(rt);
        });
        std::thread program([&] {
            for (int i = 0; !rt.life.stop_program.load(std::memory_order_acquire); ++i) {
                if (!switch_mode(rt, i % 2 == 0 ? 12 : 0)) break;
                switches.fetch_add(1, std::memory_order_release);
            }
            program_done.store(true, std::memory_order_release);
        });
        // Some switches first, then the stop lands anywhere in the next one.
        const int before_stop = 2 + static_cast<int>(random() % 6);
        while (switches.load(std::memory_order_acquire) < before_stop) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        rt.life.stop_program.store(1, std::memory_order_release);
        program.join();
        frame_side.join();

        EXPECT_GE(switches.load(), before_stop);
        ASSERT_NE(rt.pages.display_page, nullptr);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    }
}

}  // namespace
}  // namespace ulm
