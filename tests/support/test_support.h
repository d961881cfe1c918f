// Shared test helpers: scripted platform services, a fresh-runtime fixture and page dumps.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace ulm::testing {

// Message boxes answered from a script; every box shown is recorded.
class ScriptedMessageBoxes final : public MessageBoxes {
  public:
    struct Shown {
        std::string title, text;
        BoxButtons buttons;
    };
    std::deque<BoxAnswer> answers;  // consumed in order; empty: Ok / Yes
    std::vector<Shown> shown;
    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool system_modal) override;
};

// A clock whose calendar is fixed (local time = UTC of `calendar`) and whose milliseconds are
// set by the test. calendar -1 means "no calendar time".
class FixedClock final : public Clock {
  public:
    std::int64_t calendar = 1773835200;  // 2026-03-18 12:00:00 UTC
    std::uint32_t ms = 0;
    bool local_time_works = true;
    std::uint32_t run_time_ms() override { return ms; }
    std::int64_t calendar_seconds() override { return calendar; }
    bool local_time(std::int64_t t, std::tm& out) override;
};

// The runtime's pauses, counted instead of slept. A yield stands in for the pause, so that a
// thread polling through it still lets the thread it waits for run. `on_sleep` (set before the
// runtime uses the sleeper) runs on the pausing thread after each pause: a test makes "time
// pass" there, for instance by typing the next key.
class CountingSleeper final : public Sleeper {
  public:
    std::atomic<std::int64_t> pauses{0};
    std::atomic<std::int64_t> total_ms{0};
    std::function<void(int ms)> on_sleep;
    void sleep_ms(int ms) override;
};

// A further factor for slow machines, from the environment variable ULM_TEST_TIME_SCALE (a
// number >= 1; anything else counts as 1). Read once.
double time_scale();
// `d` times time_scale().
std::chrono::milliseconds scaled(std::chrono::milliseconds d);

// Thrown by the test exit handler so that a test can observe exit_process on its own thread.
struct ProcessExit {
    int code;
};

// A fresh runtime per test with scripted boxes, a fixed clock and counted pauses; its exit
// handler throws ProcessExit. The test's code runs on the test thread, which stands in for the
// program thread (and, where a test says so, for the window thread or frame_thread).
class RuntimeTest : public ::testing::Test {
  protected:
    RuntimeTest();
    // A fresh Runtime with the same services in place of the test's one, for the cases of a
    // table that each need one; `rt` then refers to the fresh one.
    void renew_runtime();

    ScriptedMessageBoxes boxes;
    FixedClock clock;
    CountingSleeper sleeper;

  private:
    std::optional<Runtime> runtime_;

  protected:
    Runtime& rt = runtime_.emplace(&boxes, &clock, &sleeper);
};

// As RuntimeTest, with screen mode 12 selected (page 0 cleared, 80 x 30 text grid).
class Mode12Test : public RuntimeTest {
  protected:
    void SetUp() override;
    ScreenImage& page() { return *rt.pages.write_page; }
    std::uint8_t pixel(int x, int y) { return page().pixels[y * page().width + x]; }
};

// Writes the page as a binary PGM (palette index * 17 as grey) for looking at a failure.
void write_pgm(const ScreenImage& page, const std::string& path);
// The page's pixels as a vector (for whole-page comparisons).
std::vector<std::uint8_t> page_bytes(const ScreenImage& page);
// Compares two pages' pixels; on a difference writes both as PGM under the test's name and
// returns a failure naming the first differing pixel.
::testing::AssertionResult pages_equal(const std::vector<std::uint8_t>& expected,
                                       const ScreenImage& actual, const std::string& name);

}  // namespace ulm::testing
