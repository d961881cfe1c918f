// A stop request while the line input waits, with the input on a thread of its own standing in
// for the program thread and the keys typed from the test thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "host.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::Mode12Test;
using testing::pages_equal;

std::uint8_t key_buffer_byte(Runtime& rt, std::size_t offset) {
    return std::atomic_ref<std::uint8_t>(rt.low_memory[offset]).load(std::memory_order_acquire);
}

// Polls `done` every millisecond, for as long as the host would wait.
template <typename Condition>
bool eventually(Condition done) {
    const auto deadline =
        std::chrono::steady_clock::now() + testing::scaled(testing::HeadlessHost::kDeadline);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool key_buffer_empty(Runtime& rt) {
    return key_buffer_byte(rt, lowmem::kKeyBufferHead) ==
           key_buffer_byte(rt, lowmem::kKeyBufferTail);
}

TEST_F(Mode12Test, StopWhileWaitingKeepsTheHalfTypedLine) {
    rt.sleeper = &system_sleeper();  // the real pauses of a waiting prompt
    rt.low_memory[lowmem::kKeyBufferHead] = 30;
    rt.low_memory[lowmem::kKeyBufferTail] = 30;
    locate(rt, 5, 1, 0, 0, 0, kLocateRow | kLocateColumn);
    print_text(rt, "Jahr? ", false);
    const std::unique_ptr<ScreenImage> start = page().clone();

    float year = -1.0f;
    rt.input.types[1] = kTypeSingle;
    rt.input.targets[1] = &year;
    std::atomic<bool> returned{false};
    std::thread program([&] {
        input_fields(rt, 1, true);
        returned.store(true);
    });

    key_down(rt, '1');
    key_down(rt, '9');
    key_down(rt, 'x');  // refused: taken back by a repaint
    ASSERT_TRUE(eventually([&] { return key_buffer_empty(rt); }));
    // A key that does nothing: once it has been read, everything before it has been handled.
    key_down(rt, 0x4800);
    ASSERT_TRUE(eventually([&] { return key_buffer_empty(rt); }));
    rt.life.stop_program.store(1);
    const bool ended = eventually([&] { return returned.load(); });
    if (!ended) key_down(rt, 13);  // let the thread finish before failing
    program.join();
    ASSERT_TRUE(ended);
    rt.input.targets[1] = std::monostate{};

    // The half-typed line with the cursor after it, no line break, the variable as last checked.
    EXPECT_EQ(year, 19.0f);
    ScreenImage& expected = *start;
    RuntimeBell bell(rt);
    print_text(expected, "19", false, bell);
    const int x0 = (expected.cursor_col - 1) * 8, y0 = (expected.cursor_row - 1) * 16;
    for (int y = y0; y < y0 + 16; ++y) {
        for (int x = x0; x < x0 + 8; ++x) expected.owned_pixels[y * 640 + x] ^= 15;
    }
    EXPECT_TRUE(pages_equal(expected.owned_pixels, page(), "StopWhileWaiting"));
    EXPECT_EQ(page().cursor_col, 9);
    EXPECT_EQ(page().cursor_row, 5);
    EXPECT_EQ(page().cursor_visible, 1);
    EXPECT_EQ(rt.present.auto_display.load(), AutoDisplay::Automatically);
}

// The whole runtime: a prompt of the clock's shape, typed into, then the window is closed.
float asked_year = -1.0f;  // program thread only, read once its thread is joined
std::atomic<bool> passed_the_prompt{false};

void ask_year(Runtime& rt) {
    screen_mode(rt, 12, 0, 0, 0, 0, kScreenModeMode);
    end_of_statement(rt, __LINE__);
    print_text(rt, "Jahr? ", false);
    end_of_statement(rt, __LINE__);
    input_single(rt, asked_year);  // parks when the program is stopped
    passed_the_prompt.store(true);
    end_program(rt);
}

TEST(InputHost, CloseWhileTypingParksAtThePrompt) {
    testing::HeadlessHost host;
    host.start(ask_year);
    ASSERT_TRUE(host.wait_for_text(1, 1, "Jahr? "));
    host.type("19x");
    ASSERT_TRUE(host.wait_for_text(1, 7, "19"));
    ASSERT_TRUE(host.wait_until([&] { return host.keys_waiting() == 0; }));
    host.close_window();
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_FALSE(passed_the_prompt.load());
    EXPECT_EQ(asked_year, 19.0f);
    // The half-typed line stays, without a line break; the closing message never appears.
    EXPECT_EQ(host.page_text(1, 1, 8), "Jahr? 19");
    EXPECT_EQ(host.page_text(2, 1, 10), std::string(10, ' '));
    EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));
}

}  // namespace
}  // namespace ulm
