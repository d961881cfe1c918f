// The threaded runtime in the headless host: start-up, the keys that act on the program, the
// error dialog, and the shutdown handshake with its exit code on every way out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>

#include "host.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/text.h"

// The longest access history ThreadSanitizer can keep, so that the stack of an earlier lock-free
// page read is still there to be matched against tests/tsan.supp when the later write is seen.
extern "C" const char* __tsan_default_options() {
    return "history_size=7";
}

namespace ulm {
namespace {

using namespace keycode;
using testing::HeadlessHost;
using Ms = std::chrono::milliseconds;

const std::string kClosing = "Press any key to continue";

// What the bodies and the test share.
std::atomic<int> statements{0};
std::atomic<bool> go_on{false};

void reset_shared() {
    statements = 0;
    go_on = false;
}

void statement(Runtime& rt, std::uint32_t line) {
    statements.fetch_add(1);
    end_of_statement(rt, line);
}

void start_mode12(Runtime& rt) {
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    statement(rt, __LINE__);
}

// A line input's wait for a key: 10 ms between looks, parking when the program must stop.
RtString wait_for_key(Runtime& rt) {
    for (;;) {
        std::this_thread::sleep_for(Ms(10));
        if (rt.life.stop_program.load()) park_program_thread(rt);
        RtString k = read_key(rt);
        if (!k.empty()) return k;
    }
}

// Runs statements until the test lets it go on.
void run_until_go(Runtime& rt) {
    while (!go_on.load()) {
        std::this_thread::sleep_for(Ms(1));
        statement(rt, __LINE__);
    }
}

void print_then_end(Runtime& rt) {
    start_mode12(rt);
    print_text(rt, "Hello", true);
    statement(rt, __LINE__);
    end_program(rt);
}

void input_then_end(Runtime& rt) {
    start_mode12(rt);
    print_text(rt, "? ", false);
    statement(rt, __LINE__);
    RtString k = wait_for_key(rt);
    statement(rt, __LINE__);
    print_text(rt, k, true);
    statement(rt, __LINE__);
    end_program(rt);
}

void busy_forever(Runtime& rt) {
    start_mode12(rt);
    for (;;) {
        std::this_thread::sleep_for(Ms(1));
        statement(rt, __LINE__);
    }
}

void keys_then_end(Runtime& rt) {
    start_mode12(rt);
    run_until_go(rt);
    end_program(rt);
}

void error_then_end(Runtime& rt) {
    start_mode12(rt);
    raise_error(rt, 5);
    end_of_statement(rt, 64);
    print_text(rt, "after", true);
    statement(rt, __LINE__);
    end_program(rt);
}

void critical_error(Runtime& rt) {
    start_mode12(rt);
    raise_error(rt, 11);
    statement(rt, __LINE__);
    print_text(rt, "after", true);
    end_program(rt);
}

[[maybe_unused]] void arithmetic_fault(Runtime& rt) {
    start_mode12(rt);
    std::raise(SIGFPE);
    print_text(rt, "after", true);
    end_program(rt);
}

// An allocation that fails where nothing handles it, as a std::vector would report it.
void allocation_failure(Runtime& rt) {
    start_mode12(rt);
    throw std::bad_alloc();
}

// Echoes every key it reads while the test throws events at it.
void echo_keys(Runtime& rt) {
    start_mode12(rt);
    for (;;) {
        RtString k = read_key(rt);
        if (!k.empty() && k[0] >= 32) print_text(rt, k, false);
        std::this_thread::sleep_for(Ms(1));
        statement(rt, __LINE__);
    }
}

// Takes keys as fast as they come until it has kReceiveCount of them, then ends.
constexpr int kReceiveCount = 3000;
std::string received;  // program thread only, until the run has ended

void receive_keys(Runtime& rt) {
    start_mode12(rt);
    received.clear();
    while (static_cast<int>(received.size()) < kReceiveCount) {
        received += read_key(rt);
        std::this_thread::yield();
        statement(rt, __LINE__);
    }
    end_program(rt);
}

// Waits for `n` more passes of frame_thread on which a build was due (32 ms each).
void wait_frames(HeadlessHost& host, unsigned n) {
    const PresentState& present = host.runtime().present;
    const unsigned target = present.frame_count.load() + n;
    ASSERT_TRUE(host.wait_until([&] { return present.frame_count.load() >= target; }));
}

void report(const char* what, std::chrono::steady_clock::duration d) {
    std::printf("[ measured ] %s: %lld ms\n", what,
                static_cast<long long>(std::chrono::duration_cast<Ms>(d).count()));
}

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_shared(); }
};

TEST_F(HostTest, StartUpRunsTheBodyWithTheProcessSetUp) {
    HeadlessHost host;
    Runtime& rt = host.runtime();
    host.start(print_then_end, {"ulmclock", "one", "two"});
    EXPECT_EQ(rt.process.command_tail, "one two");
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path());
    ASSERT_TRUE(host.wait_for_text(1, 1, "Hello"));
    ASSERT_TRUE(host.wait_for_text(30, 1, kClosing));
    EXPECT_EQ(host.screen_text(30, 26, 55), std::string(55, ' '));
    // frame_thread keeps the timer tick: 12:00:00 is 786,240 ticks.
    auto tick = [&] {
        auto& low = rt.low_memory;
        std::uint32_t t = 0;
        for (int i = 2; i >= 0; --i) {
            t = t << 8 | std::atomic_ref<std::uint8_t>(low[lowmem::kTickCount + i]).load();
        }
        return t;
    };
    EXPECT_TRUE(host.wait_until([&] { return tick() >= 786240u; }));
    EXPECT_LT(tick(), 786240u + 18u * 60u);
    EXPECT_FALSE(host.ended());
    host.type("x");
    EXPECT_EQ(host.wait_for_exit(), 0);
}

TEST_F(HostTest, KeysTypedBeforeEndProgramAreDiscarded) {
    HeadlessHost host;
    host.start(keys_then_end);
    host.type("abc");
    ASSERT_TRUE(host.wait_until([&] { return host.keys_waiting() == 3; }));
    go_on = true;
    ASSERT_TRUE(host.wait_for_text(30, 1, kClosing));
    // The program empties the buffer itself; had it taken one of the old keys as the answer,
    // it would end with keys still waiting.
    ASSERT_TRUE(host.wait_until([&] { return host.keys_waiting() == 0 || host.ended(); }));
    EXPECT_FALSE(host.ended());
    host.press(kLeftShift);  // no entry: still waiting
    host.press_enter();
    EXPECT_EQ(host.wait_for_exit(), 0);
}

TEST_F(HostTest, CloseDuringAnInputWaitEndsWithoutTheClosingMessage) {
    HeadlessHost host;
    host.start(input_then_end);
    ASSERT_TRUE(host.wait_for_text(1, 1, "? "));
    const auto t0 = std::chrono::steady_clock::now();
    host.close_window();
    EXPECT_EQ(host.wait_for_exit(), 0);
    report("close request during an input wait to exit", std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));
}

TEST_F(HostTest, CloseDuringTheClosingMessageEnds) {
    HeadlessHost host;
    host.start(print_then_end);
    ASSERT_TRUE(host.wait_for_text(30, 1, kClosing));
    const auto t0 = std::chrono::steady_clock::now();
    host.close_window();
    EXPECT_EQ(host.wait_for_exit(), 0);
    report("close request during end_program's wait to exit",
           std::chrono::steady_clock::now() - t0);
}

TEST_F(HostTest, KeyAfterTheClosingMessageEnds) {
    HeadlessHost host;
    host.start(input_then_end);
    ASSERT_TRUE(host.wait_for_text(1, 1, "? "));
    host.type("k");
    ASSERT_TRUE(host.wait_for_text(30, 1, kClosing));
    EXPECT_EQ(host.screen_text(1, 1, 3), "? k");
    const auto t0 = std::chrono::steady_clock::now();
    host.type("z");
    EXPECT_EQ(host.wait_for_exit(), 0);
    report("key during end_program's wait to exit", std::chrono::steady_clock::now() - t0);
}

TEST_F(HostTest, PauseFreezesTheProgramAndTheNextKeyResumesUndelivered) {
    HeadlessHost host;
    Runtime& rt = host.runtime();
    host.start(busy_forever);
    ASSERT_TRUE(host.wait_until([] { return statements.load() > 2; }));
    on_system_key(rt, kPause, +1);
    on_system_key(rt, kPause, -1);
    wait_frames(host, 1);
    const int frozen = statements.load();
    wait_frames(host, 3);
    EXPECT_EQ(statements.load(), frozen);
    host.press('x');
    ASSERT_TRUE(host.wait_until([&] { return statements.load() > frozen + 2; }));
    EXPECT_EQ(host.keys_waiting(), 0);
    host.close_window();
    EXPECT_EQ(host.wait_for_exit(), 0);
}

TEST_F(HostTest, CloseWhileSuspendedEnds) {
    HeadlessHost host;
    Runtime& rt = host.runtime();
    host.start(busy_forever);
    ASSERT_TRUE(host.wait_until([] { return statements.load() > 2; }));
    on_system_key(rt, kPause, +1);
    wait_frames(host, 2);
    host.close_window();
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_TRUE(rt.life.suspended.load() & 1);
}

TEST_F(HostTest, BreakAndAltF4EndWithoutTheClosingMessage) {
    struct Case {
        const char* name;
        void (*keys)(HeadlessHost&);
    };
    const Case cases[] = {
        {"Ctrl+Break", [](HeadlessHost& h) { on_system_key(h.runtime(), kBreak, +1); }},
        {"Alt+F4",
         [](HeadlessHost& h) {
             h.chord({kLeftAlt, 0x3E00});
         }},
        {"Ctrl+Break while suspended",
         [](HeadlessHost& h) {
             on_system_key(h.runtime(), kPause, +1);
             on_system_key(h.runtime(), kBreak, +1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_shared();
        HeadlessHost host;
        host.start(busy_forever);
        ASSERT_TRUE(host.wait_until([] { return statements.load() > 2; }));
        c.keys(host);
        EXPECT_EQ(host.wait_for_exit(), 0);
        EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));
    }
}

TEST_F(HostTest, ErrorDialogNoEndsWithoutTheClosingMessage) {
    HeadlessHost host;
    host.boxes.answers = {BoxAnswer::No};
    host.start(error_then_end);
    EXPECT_EQ(host.wait_for_exit(), 0);
    ASSERT_EQ(host.boxes.shown.size(), 1u);
    EXPECT_EQ(host.boxes.shown[0].title, "Unhandled Error #5 - ulmclock");
    EXPECT_EQ(host.boxes.shown[0].text,
              "Line: 64 (in main module)\nIllegal function call\nContinue?");
    EXPECT_EQ(host.boxes.shown[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(host.page_text(1, 1, 5), "     ");
    EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));
}

TEST_F(HostTest, ErrorDialogYesContinuesWithTheNextStatement) {
    HeadlessHost host;
    host.boxes.answers = {BoxAnswer::Yes};
    host.start(error_then_end);
    ASSERT_TRUE(host.wait_for_text(30, 1, kClosing));
    EXPECT_EQ(host.screen_text(1, 1, 5), "after");
    host.press_enter();
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_EQ(host.boxes.shown.size(), 1u);
}

TEST_F(HostTest, CloseWhileTheErrorDialogIsOpenEndsAfterTheAnswer) {
    HeadlessHost host;
    Runtime& rt = host.runtime();
    host.box_gate.hold = true;
    host.start(error_then_end);
    ASSERT_TRUE(host.wait_until([&] { return host.box_gate.open.load() == 1; }));
    host.type("ab");  // keys typed meanwhile go into the buffer
    host.close_window();
    ASSERT_TRUE(host.wait_until([&] { return rt.life.stopped_threads.load() == 2; }));
    // shutdown has begun and waits for the answer: the run must not end meanwhile.
    EXPECT_FALSE(host.wait_until([&] { return host.ended(); }, Ms(300)));
    EXPECT_EQ(host.keys_waiting(), 2);
    host.box_gate.hold = false;  // Yes: the program parks at its next statement
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));
}

TEST_F(HostTest, CriticalErrorsEndWithExitCodeZero) {
    struct Case {
        const char* name;
        ProgramBody body;
    };
    std::vector<Case> cases = {{"raise_error(rt, 11)", critical_error}};
#if !defined(__SANITIZE_THREAD__)
    // The signal handler runs inside the sanitizer's own handler frames under ThreadSanitizer.
    cases.push_back({"SIGFPE", arithmetic_fault});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_shared();
        HeadlessHost host;
        host.start(c.body);
        EXPECT_EQ(host.wait_for_exit(), 0);
        ASSERT_EQ(host.boxes.shown.size(), 1u);
        EXPECT_EQ(host.boxes.shown[0].title, "Critical Error");
        EXPECT_EQ(host.boxes.shown[0].text, "Division by zero");
        EXPECT_EQ(host.boxes.shown[0].buttons, BoxButtons::Ok);
        EXPECT_EQ(host.page_text(1, 1, 5), "     ");
    }
}

TEST_F(HostTest, AnAllocationFailureEndsWithTheOutOfMemoryBoxAndExitCodeZero) {
    reset_shared();
    HeadlessHost host;
    host.start(allocation_failure);
    EXPECT_EQ(host.wait_for_exit(), 0);
    ASSERT_EQ(host.boxes.shown.size(), 1u);
    EXPECT_EQ(host.boxes.shown[0].title, "Critical Error #18");
    EXPECT_EQ(host.boxes.shown[0].text, "Out of memory");
    EXPECT_EQ(host.boxes.shown[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));
}

TEST_F(HostTest, EveryKeyArrivesOnceAndInOrderThroughTheBuffer) {
    HeadlessHost host;
    host.start(receive_keys);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string typed;
    for (int i = 0; i < kReceiveCount; ++i) {
        ASSERT_TRUE(host.wait_until([&] { return host.keys_waiting() < 15; }));
        typed += alphabet[(i * 7) % alphabet.size()];
        host.type(typed.substr(typed.size() - 1));
    }
    ASSERT_TRUE(host.wait_for_text(30, 1, kClosing));
    host.press_enter();
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_EQ(received, typed);
}

TEST_F(HostTest, CloseRequestsAtAnyMomentEndTheRun) {
    // From right after the start (the program may not have run a statement yet) to well into it.
    for (int delay_ms : {0, 1, 3, 10, 40}) {
        SCOPED_TRACE(delay_ms);
        reset_shared();
        HeadlessHost host;
        host.start(input_then_end);
        std::this_thread::sleep_for(Ms(delay_ms));
        host.close_window();
        host.close_window();
        EXPECT_EQ(host.wait_for_exit(), 0);
    }
}

// A wait gives up after its deadline only when nothing has moved for that long: keys arriving
// keep it going past the deadline, silence ends it, and a run that moves without ever getting
// there still ends it after a few deadlines.
TEST_F(HostTest, WaitsGiveUpOnlyWhenTheRunStopsMoving) {
    const Ms deadline(1000);
    const auto quiet = testing::scaled(deadline);
    {
        HeadlessHost host;
        host.start(busy_forever);  // reads no keys and draws nothing after the start
        ASSERT_TRUE(host.wait_until([] { return statements.load() > 2; }));
        // A key every half deadline: the third comes later than one deadline.
        const auto start = std::chrono::steady_clock::now();
        auto last_key = start;
        EXPECT_TRUE(host.wait_until(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (now - last_key >= quiet / 2) {
                    host.press('k');
                    last_key = now;
                }
                return host.keys_waiting() == 3;
            },
            deadline));
        EXPECT_GT(std::chrono::steady_clock::now() - start, quiet);
        EXPECT_FALSE(host.wait_until([] { return false; }, deadline));
        host.close_window();
        EXPECT_EQ(host.wait_for_exit(), 0);
    }
    {
        HeadlessHost host;
        host.start(echo_keys);  // draws every key it reads
        EXPECT_FALSE(host.wait_until(
            [&] {
                host.press('a');
                return false;
            },
            Ms(250)));
        host.close_window();
        EXPECT_EQ(host.wait_for_exit(), 0);
    }
}

TEST_F(HostTest, AnyStormOfKeyEventsEndsCleanly) {
    const std::uint32_t codes[] = {'a',      'Z',       '5',        13,          9,
                                   8,        27,        127,        0,           233,
                                   0x3B00,   0x4800,    0x5200,     0x5300,      0x2000,
                                   0x1234,   kPause,    kLeftShift, kLeftCtrl,   kRightCtrl,
                                   kLeftAlt, kRightAlt, kNumLockOn, kCapsLockOn, kScrollLockKey,
                                   99999999};
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        reset_shared();
        HeadlessHost host;
        Runtime& rt = host.runtime();
        host.start(echo_keys);
        std::mt19937 random(seed);
        const int events = 3000;
        const int close_at = static_cast<int>(random() % events);
        for (int i = 0; i < events; ++i) {
            const std::uint32_t code = codes[random() % std::size(codes)];
            switch (random() % 8) {
                case 0:
                    key_up(rt, code);
                    break;  // releases with or without presses
                case 1:
                    host.chord({kLeftAlt, 13});
                    break;
                case 2:
                    host.keyboard.num = !host.keyboard.num;
                    break;
                default:
                    key_down(rt, code);
                    break;
            }
            if (i == close_at) host.close_window();
            if (i % 200 == 0) std::this_thread::sleep_for(Ms(1));
        }
        EXPECT_EQ(host.wait_for_exit(), 0);
    }
}

}  // namespace
}  // namespace ulm
