// Running a program body on the runtime without a window: the real start-up, threads and
// shutdown, driven from outside. The test host (tests/support/host.h) and ulmclock-cli's pictures
// both stand on it:
//
//   HostedRun run(&boxes, &clock, keyboard);
//   run.start(&run_clock, {"ulmclock"}, &watcher);  // run_clock(Runtime&) on run.runtime()
//   run.wait_until([&] { return run.prompts_begun() >= 1; }, deadline);
//   run.press_enter();
//   ...
//   if (!run.stop(deadline)) { /* the threads would not end */ }
//
// Threads
//   - Each HostedRun owns its Runtime, so several runs may go at once in one process (each from
//     its own host thread, or several from one). A run is used from one thread, the host thread,
//     which plays the window thread's part: it alone presses keys and asks to close.
//   - The program, event-timer and frame threads are the runtime's own (runtime/lifecycle.h).
//     stop() and wait_for_exit() join them; the destructor stops a run that is still going, so
//     no runtime thread outlives its HostedRun (if they will not end, the process is aborted).
//   - newest_frame() copies a finished DisplayFrame under the frame choice lock: what a window
//     would show, never the page while the program thread writes it.
//   - prompts_begun() counts the line inputs the program has begun (runtime/input.h); a
//   PromptWatcher given to start() sees each prompt's page on the program thread.
//
// A hosted run leaves the process as it found it once joined: exit handling, the arithmetic
// fault handler and the current directory (the start-up enters the executable's folder).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/frame_table.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"

namespace ulm {

// How many times slower than a plain build this build runs the runtime's threads, as measured
// on the loaded 2-core machine (ThreadSanitizer: 2-15 times ASan's time for the same test).
// Deadlines of waits that must succeed (the tests', the picture command's) are multiplied by it.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kBuildSlowdown = 8;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kBuildSlowdown = 3;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int kBuildSlowdown = 8;
#elif __has_feature(address_sanitizer)
inline constexpr int kBuildSlowdown = 3;
#else
inline constexpr int kBuildSlowdown = 1;
#endif
#else
inline constexpr int kBuildSlowdown = 1;
#endif

// Keys and the close button as the window thread delivers them, for whatever hosts a run: they
// go to the host's runtime().
class HostInput {
  public:
    virtual ~HostInput() = default;
    // The Runtime of the run the keys go to.
    virtual Runtime& runtime() = 0;
    void press(std::uint32_t code);                          // key_down then key_up
    void chord(std::initializer_list<std::uint32_t> codes);  // downs in order, ups in reverse
    void type(std::string_view text);                        // each byte as a character key
    void press_enter();
    void close_window();
};

class HostedRun : public HostInput {
  public:
    // The services are the caller's and must outlive the run (nullptr: the system ones). A host
    // that answers the prompts itself may give a sleeper with shorter pauses than the line
    // input's 10 ms, which are made for a person's typing.
    HostedRun(MessageBoxes* boxes, Clock* clock, KeyboardSource& keyboard,
              Sleeper* sleeper = nullptr);
    ~HostedRun() override;
    HostedRun(const HostedRun&) = delete;
    HostedRun& operator=(const HostedRun&) = delete;

    // The run's Runtime: fresh until start(), the run's own from then on, and kept after the end
    // (a later start() begins on a fresh one). The host thread may read what the fields'
    // declarations allow it while the run goes, and anything once wait_for_exit has joined it.
    Runtime& runtime() override { return *runtime_; }
    const Runtime& runtime() const { return *runtime_; }

    // The start-up of the executable without the window, with `args` as the command line.
    // `watcher` (may be null) is called at every prompt the program begins. A thread that cannot
    // be started throws std::system_error; the run then counts as never started.
    void start(ProgramBody body, std::vector<std::string> args = {"ulmclock"},
               PromptWatcher* watcher = nullptr);

    // Polls `condition` every `period` until it holds (true) or the deadline passes (false).
    static bool wait_until(const std::function<bool()>& condition,
                           std::chrono::milliseconds deadline,
                           std::chrono::microseconds period = std::chrono::milliseconds(2));
    // Waits for the end of the run and joins its threads; the exit code, or nothing when the run
    // has not ended by the deadline.
    std::optional<int> wait_for_exit(std::chrono::milliseconds deadline);
    // Asks a running program to close, as the window's close button does, and waits for the end
    // as wait_for_exit does; false when the threads have not ended by the deadline.
    bool stop(std::chrono::milliseconds deadline);
    bool started() const { return started_; }
    bool ended() const;  // exit_process has been called

    // Line inputs the program has begun so far (the first prompt is number 1).
    std::uint32_t prompts_begun() const;
    // The newest frame built (empty before the first build).
    FrameCopy newest_frame() const;
    // Entries waiting in the KeyBuffer.
    int keys_waiting() const;

  private:
    MessageBoxes* boxes_;
    Clock* clock_;
    KeyboardSource& keyboard_;
    Sleeper* sleeper_;
    std::unique_ptr<Runtime> runtime_;
    HostedThreads threads_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    bool started_ = false;
    bool joined_ = false;
};

}  // namespace ulm
