// The headless host of the tests: the core library's HostedRun (runtime/host.h) with scripted
// services, and the screen read back as text.
//
// A test starts a program body on the runtime's program thread, plays the window thread's part
// (key presses through key_down, close requests through on_window_close) on the run's own Runtime
// (runtime(); each host has one, so hosts on several threads run at once), waits for what the
// screen shows and reads the exit code:
//
//   HeadlessHost host;
//   host.start([](Runtime& rt) {
//       screen_mode(Runtime& rt, 12, 0, 0, 0, 0, 1);
//       end_of_statement(Runtime& rt, __LINE__);
//       end_program(Runtime& rt);
//   });
//   ASSERT_TRUE(host.wait_for_text(30, 1, "Press any key to continue"));
//   host.type("x");
//   EXPECT_EQ(host.wait_for_exit(), 0);
//
// The screen is read from the newest DisplayFrame that frame_thread built (what a window would
// show), never from the page while the program thread writes it. The destructor ends a run that
// is still going with a close request and joins the three runtime threads, so no thread outlives
// the test.
//
// Waits poll and fail only when the run stops moving: a wait gives up once its deadline has
// passed without progress (a new frame, a key taken from or added to the buffer, the end of the
// run), or after four deadlines in all, so that a run that keeps redrawing without ever getting
// there still fails. Time in which the runtime's threads were runnable but had no processor
// (other work on a loaded machine) does not count. kDeadline is scaled for sanitizer builds and
// every deadline by ULM_TEST_TIME_SCALE, so that a slow or loaded machine makes tests slower,
// never red.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"
#include "test_support.h"

namespace ulm::testing {

// A calendar that starts at a fixed moment (interpreted as local time = UTC) and then runs with
// real time; its first second boundary comes 1 ms after it is first read, so establishing the
// time base waits no longer than that.
class RunningClock final : public Clock {
  public:
    explicit RunningClock(std::int64_t start_calendar = 1773835200);  // 2026-03-18 12:00:00
    std::uint32_t run_time_ms() override;
    std::int64_t calendar_seconds() override;
    bool local_time(std::int64_t t, std::tm& out) override;

  private:
    std::int64_t start_calendar_;
    std::chrono::steady_clock::time_point start_;
    std::once_flag calendar_started_;
    std::chrono::steady_clock::time_point calendar_origin_;
};

// The system keyboard's lock states as the test sets them; no key is ever physically held.
class HostKeyboard final : public KeyboardSource {
  public:
    std::atomic<bool> caps{false}, num{false}, scroll{false};
    bool caps_lock_on() override { return caps; }
    bool num_lock_on() override { return num; }
    bool scroll_lock_on() override { return scroll; }
    bool key_held(std::uint32_t) override { return false; }
};

// Message boxes answered by a ScriptedMessageBoxes, safe to show from any runtime thread. While
// `hold` is set a box stays open (its thread blocks) until the test clears it.
class HostMessageBoxes final : public MessageBoxes {
  public:
    explicit HostMessageBoxes(ScriptedMessageBoxes& script) : script_(script) {}
    std::atomic<bool> hold{false};
    std::atomic<int> open{0};  // boxes being shown right now
    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool system_modal) override;
    std::size_t shown_count();

  private:
    ScriptedMessageBoxes& script_;
    std::mutex lock_;
};

// Text of `length` cells from (row, col), 1-based, read by matching each 8 x 16 cell against the
// glyphs of the 8 x 16 font in any two colours. A one-colour cell reads as a blank; a cell that
// is no glyph reads as '\0'.
std::string read_cells(const std::uint32_t* pixels, int width, int height, int row, int col,
                       int length);

class HeadlessHost : public HostInput {
  public:
    // The wait of anything that must happen: generous, so that only a real fault runs into it.
    static constexpr std::chrono::milliseconds kDeadline{15000 * kBuildSlowdown};
    // A wait ends at the latest after this many deadlines, however much the run moves.
    static constexpr int kDeadlinesAtMost = 4;

    HeadlessHost();
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Set up before start(): the scripted answers (boxes.answers) and the lock states.
    ScriptedMessageBoxes boxes;  // read boxes.shown once the run has ended
    HostMessageBoxes box_gate{boxes};
    RunningClock clock;
    HostKeyboard keyboard;

    // The start-up of the executable without the window, with `args` as the command line.
    void start(ProgramBody body, std::vector<std::string> args = {"ulmclock"},
               PromptWatcher* watcher = nullptr);

    // Keys come through HostInput (press, chord, type, press_enter, close_window). answer types
    // the way a person does: one key after the other, each taken from the key buffer before the
    // next arrives (so that none is lost to a full buffer), then Enter. False when a key is not
    // taken in time.
    bool answer(std::string_view text);

    // Polls `condition` every 2 ms until it holds (true) or the run has made no progress for
    // `deadline` (false); see above.
    bool wait_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = kDeadline);
    // Waits until the screen shows `text` at (row, col).
    bool wait_for_text(int row, int col, std::string_view text,
                       std::chrono::milliseconds deadline = kDeadline);
    // Waits for the end of the run and joins its threads; the exit code, or nothing when the run
    // has not ended by the deadline.
    std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = kDeadline);
    bool ended() const;  // exit_process has been called

    // The newest frame built (empty before the first build).
    FrameCopy newest_frame() const;
    std::string screen_text(int row, int col, int length) const;
    // The page itself; only once the run has ended and its threads are joined.
    std::string page_text(int row, int col, int length) const;
    // Entries waiting in the KeyBuffer.
    int keys_waiting() const;

    // Line inputs the program has begun so far.
    std::uint32_t prompts_begun() const { return run_.prompts_begun(); }

    // The run's Runtime (see HostedRun::runtime).
    Runtime& runtime() override { return run_.runtime(); }
    const Runtime& runtime() const { return run_.runtime(); }

  private:
    struct Progress {
        std::int64_t frame_order = 0;
        int keys_waiting = 0;
        bool ended = false;
        bool operator==(const Progress&) const = default;
    };
    Progress progress() const;
    std::int64_t newest_frame_order() const;  // 0 before the first build
    // The last frame read by screen_text, kept while no newer one exists: conditions polled every
    // 2 ms would otherwise copy 1.2 MB each time and slow down the run they wait for.
    mutable std::mutex cached_frame_lock_;
    mutable FrameCopy cached_frame_;
    HostedRun run_{&box_gate, &clock, keyboard};
};

}  // namespace ulm::testing
