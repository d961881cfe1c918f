// The platform services the runtime needs, behind small interfaces so that every layer below
// the window runs headless: message boxes, the millisecond clock and the calendar, and the
// short pauses the runtime makes on its own.
//
// Real implementations: runtime/platform.cpp (standard error for message boxes when there is no
// display, the steady clock, the C library's calendar) and the X11 dialog of the window layer.
// Tests install scripted ones (tests/support).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace ulm {

enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No, Failed };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Blocks the calling thread until the user answers. `system_modal` asks the box to stay above
    // the program's window. Failed when no box could be shown.
    virtual BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                           bool system_modal) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds of real time since the process started; monotonic, wraps at 2^32.
    virtual std::uint32_t run_time_ms() = 0;
    // Calendar time in whole seconds since the epoch, or -1 when there is none.
    virtual std::int64_t calendar_seconds() = 0;
    // Local broken-down time of t; false when it cannot be converted.
    virtual bool local_time(std::int64_t t, std::tm& out) = 0;
    // Sleeps until the calendar reaches whole second t, or returns at once when it has. It may
    // also return early (the default sleeps 1 ms): callers read calendar_seconds again.
    virtual void sleep_until_second(std::int64_t t);
};

// The runtime's own short pauses on the program thread: the line input's 10 ms before each look
// at the keyboard (so that a prompt does not spin a core) and the bell's 250 ms. Behind an
// interface so that tests of what the input does with keys need not spend real time on them.
// Threads that pace themselves (frame_thread, the event timer) sleep directly.
class Sleeper {
  public:
    virtual ~Sleeper() = default;
    virtual void sleep_ms(int ms) = 0;
};

// Writes each box to standard error; OK boxes answer Ok, Yes/No boxes answer Yes.
class StderrMessageBoxes final : public MessageBoxes {
  public:
    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool system_modal) override;
};

// std::chrono::steady_clock from process start, the real-time clock and localtime_r().
class SystemClock final : public Clock {
  public:
    std::uint32_t run_time_ms() override;
    std::int64_t calendar_seconds() override;
    bool local_time(std::int64_t t, std::tm& out) override;
    void sleep_until_second(std::int64_t t) override;
};

// std::this_thread::sleep_for.
class SystemSleeper final : public Sleeper {
  public:
    void sleep_ms(int ms) override;
};

// The plain sleep of the runtime's own threads that pace themselves (frame_thread, the event
// timer, the waits of start-up and shutdown); any thread.
void sleep_ms(int ms);

// Start-up of a program, before anything opens a file: standard input, output and error that
// the caller left closed are opened on /dev/null, so that no later open or connection takes
// their numbers.
void open_closed_standard_descriptors();

// A start-up that cannot go on says why in one line on standard error, named after the program
// (the last part of `program`, "ulmclock" when there is none); the caller then ends with 1.
void report_start_failure(const char* program, const std::string& failure);
// The same line as text, with its line break (for a report that must be written without
// allocating, prepared ahead).
std::string start_failure_line(const char* program, const std::string& failure);

// The process's services. They are never destroyed: runtime threads may still use them while
// the process's static objects are destroyed at exit.
StderrMessageBoxes& stderr_message_boxes();
SystemClock& system_clock();
SystemSleeper& system_sleeper();

}  // namespace ulm
