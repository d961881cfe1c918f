/*
 * Implements the scripted services and fixtures that tests share, plus time scaling and page
 * dumps. ScriptedMessageBoxes records each box and answers from a queue, FixedClock converts
 * calendar seconds as UTC, and CountingSleeper counts pauses without sleeping. RuntimeTest makes
 * the runtime's exit throw ProcessExit so a test can catch the end of a program. pages_equal
 * writes both pages as PGM files at the first differing pixel.
 */
#include "test_support.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace ulm::testing {

BoxAnswer ScriptedMessageBoxes::show(const std::string& title, const std::string& text,
                                     BoxButtons buttons, bool) {
    shown.push_back({title, text, buttons});
    // Once the queue is empty, YesNo boxes get Yes and every other kind gets Ok.
    if (!answers.empty()) {
        BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
}

bool FixedClock::local_time(std::int64_t t, std::tm& out) {
    if (!local_time_works) return false;
    std::time_t tt = static_cast<std::time_t>(t);
    // gmtime_r is used for local time, so local time equals UTC whatever the machine's time zone.
    return gmtime_r(&tt, &out) != nullptr;
}

void CountingSleeper::sleep_ms(int ms) {
    pauses.fetch_add(1);
    total_ms.fetch_add(ms);
    // Yields so other runtime threads can move, then passes the requested length to the test's
    // hook.
    std::this_thread::yield();
    if (on_sleep) on_sleep(ms);
}

double time_scale() {
    // Read once on first use and kept in a function-local static, so changing the variable later
    // in the process has no effect.
    static const double scale = [] {
        const char* text = std::getenv("ULM_TEST_TIME_SCALE");
        if (!text || !*text) return 1.0;
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        // The negated comparison also rejects NaN; trailing text or a value outside 1 to 1000
        // falls back to 1.
        if (*end != '\0' || !(v >= 1.0) || v > 1000.0) {
            std::fprintf(stderr, "ULM_TEST_TIME_SCALE=%s ignored: a number from 1 to 1000\n", text);
            return 1.0;
        }
        return v;
    }();
    return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds d) {
    // The product is truncated: 15 ms at scale 1.5 gives 22 ms.
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(static_cast<double>(d.count()) * time_scale()));
}

namespace {
[[noreturn]] void throwing_exit(Runtime& /*rt*/, int code) {
    throw ProcessExit{code};
}
}  // namespace

RuntimeTest::RuntimeTest() {
    rt.life.exit_handler = &throwing_exit;
}

void RuntimeTest::renew_runtime() {
    runtime_.reset();
    // The old runtime is destroyed before a new one is built from the same boxes, clock and
    // sleeper, and the exit handler must be set again on the fresh one.
    runtime_.emplace(&boxes, &clock, &sleeper);
    rt.life.exit_handler = &throwing_exit;
}

void Mode12Test::SetUp() {
    RuntimeTest::SetUp();
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    ASSERT_NE(rt.pages.write_page, nullptr);
}

void write_pgm(const ScreenImage& page, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << page.width << " " << page.height << "\n255\n";
    for (std::size_t i = 0; i < static_cast<std::size_t>(page.width) * page.height; ++i) {
        // Indices 0 to 15 spread over grey levels 0 to 255 through * 17, since 15 * 17 = 255.
        out.put(static_cast<char>(page.pixels[i] * 17));
    }
}

std::vector<std::uint8_t> page_bytes(const ScreenImage& page) {
    return std::vector<std::uint8_t>(
        page.pixels, page.pixels + static_cast<std::size_t>(page.width) * page.height);
}

::testing::AssertionResult pages_equal(const std::vector<std::uint8_t>& expected,
                                       const ScreenImage& actual, const std::string& name) {
    const std::size_t n = static_cast<std::size_t>(actual.width) * actual.height;
    if (expected.size() != n) return ::testing::AssertionFailure() << "page sizes differ";
    for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != actual.pixels[i]) {
            write_pgm(actual, name + ".actual.pgm");
            // A clone of the actual page receives the expected bytes, so write_pgm writes it with
            // the same width and height.
            const std::unique_ptr<ScreenImage> copy = actual.clone();
            std::copy(expected.begin(), expected.end(), copy->pixels);
            write_pgm(*copy, name + ".expected.pgm");
            return ::testing::AssertionFailure()
                   << "first difference at (" << i % actual.width << ", " << i / actual.width
                   << "): expected " << int(expected[i]) << ", got " << int(actual.pixels[i])
                   << " (pages written to " << name << ".*.pgm)";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ulm::testing
