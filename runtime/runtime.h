// The runtime: its shared state and the services around the program (errors, the statement
// boundary, time).
//
// Owns
//   - Runtime, the one instance of all shared state, grouped by subsystem: lifecycle flags,
//     errors, pages (screen/), the drawing's state (draw/), frames (present/), keyboard,
//     prompts, the line input's field tables, time base and low_memory.
//     rt() is the process's instance; reset_runtime() makes a fresh one (tests, start-up).
//   - raise_error / error_message / show_error_dialog, the statement boundary (statement_hook),
//     the time base and date_text. Start-up, threads, keyboard and line input are declared in
//     runtime/lifecycle.h, runtime/keyboard.h and runtime/input.h; running the program without
//     a window in runtime/host.h.
//
// Threads
//   - Lifecycle flags are std::atomic; stop_program, exit_requested, close_requested and
//     stopped_threads only ever gain bits. pending_event is cleared only by the program thread.
//   - pending_error / error_line belong to the program thread.
//   - prompts: see PromptState.
//   - low_memory: the KeyBuffer slots are published by a release store of the tail (window
//     thread) and freed by a release store of the head (program thread); see runtime/keyboard.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "present/present.h"
#include "runtime/input.h"
#include "runtime/platform.h"
#include "screen/screen.h"

namespace ulm {

// Offsets into low_memory (the emulated PC BIOS data area starts at 1024).
namespace lowmem {
inline constexpr std::size_t kSize = 1114099;
inline constexpr std::size_t kBiosBase = 1024;
inline constexpr std::size_t kKeyboardFlags0 = 1047;    // 0x417
inline constexpr std::size_t kKeyboardFlags1 = 1048;    // 0x418
inline constexpr std::size_t kKeyBufferHead = 1050;     // 0x41A, relative to kBiosBase
inline constexpr std::size_t kKeyBufferTail = 1052;     // 0x41C
inline constexpr std::size_t kKeyBufferFirstSlot = 30;  // relative offsets 30..60
inline constexpr std::size_t kKeyBufferLastSlot = 60;
inline constexpr std::size_t kTickCount = 1132;       // 0x46C..0x46E, least significant first
inline constexpr std::size_t kKeyboardFlags2 = 1174;  // 0x496
}  // namespace lowmem

struct Lifecycle {
    std::atomic<std::int32_t> pending_event{0};
    // Set by exit_process before anything else: worker threads stop touching shared state.
    std::atomic<bool> process_exiting{false};
    // Headless host only (set before the threads start): runtime threads end instead of the
    // process, and exit_code records the code exit_process was given (-1 while running).
    bool hosted = false;
    std::atomic<int> exit_code{-1};
    std::atomic<std::uint8_t> suspended{0};  // bit 0: Pause
    std::atomic<std::uint8_t> stop_program{0};
    std::atomic<std::uint8_t> exit_requested{0};
    std::atomic<std::uint32_t> close_requested{0};
    std::atomic<std::uint32_t> stopped_threads{0};  // 1 program thread parked, 2 event timer done
    // Set before the runtime threads start; afterwards `quiet_threads` tells which of them will
    // touch nothing any more (1 program thread parked, 2 event timer ended, 4 frame_thread ended),
    // which the process waits for before it ends.
    std::atomic<bool> threads_started{false};
    std::atomic<std::uint32_t> quiet_threads{0};
};

struct ErrorState {
    std::atomic<std::int32_t> pending_error{0};
    std::uint32_t error_line = 0;
};

class KeyboardSource;
class PromptWatcher;

// The line input seen from outside (runtime/input.h): a host that drives the program follows its
// prompts here. The watcher is set before the program thread starts; `begun` is written by the
// program thread only (release, after the watcher returns) and read by the host (acquire).
struct PromptState {
    std::atomic<PromptWatcher*> watcher{nullptr};
    std::atomic<std::uint32_t> begun{0};
};

struct KeyboardState {
    std::mutex held_keys_lock;  // window thread and frame_thread (sync_lock_keys) both change it
    std::vector<std::uint32_t> held_keys;
    // The system keyboard's lock states for sync_lock_keys; nullptr: everything off.
    std::atomic<KeyboardSource*> source{nullptr};
};

// The owner slot of the window layer's state: the window layer derives its state from this and
// installs it at start-up, after the runtime is fresh; the runtime keeps it without knowing it.
struct WindowLayerState {
    virtual ~WindowLayerState() = default;
};

struct TimeBase {
    std::uint32_t start_clock = 0;
    std::uint32_t start_ms_of_day = 0;
};

struct ProcessInfo {
    std::vector<std::string> args;  // args[0] is the program's path as started
    std::string start_directory;
    std::string command_tail;  // arguments after the program name, joined with blanks
};

struct Runtime {
    Lifecycle life;
    ErrorState errors;
    PageStore pages;
    DrawState draw;  // the drawing's reusable storage and kept outlines (program thread)
    PresentState present;
    KeyboardState keyboard;
    PromptState prompts;
    InputState input;
    TimeBase time;
    ProcessInfo process;
    std::vector<std::uint8_t> low_memory = std::vector<std::uint8_t>(lowmem::kSize, 0);
    // Installed by the window layer once the display is open, read by any thread that shows a box.
    std::atomic<MessageBoxes*> boxes{&stderr_message_boxes()};
    Clock* clock = &system_clock();
    Sleeper* sleeper = &system_sleeper();
    // The window layer's state; empty without a window (tests, the headless host). Installed on
    // the window thread before the window layer's services are published to other threads.
    std::unique_ptr<WindowLayerState> window;
};

Runtime& rt();
// Replaces the runtime with a fresh one using the given services (nullptr: the system ones).
// Only while no runtime thread is running.
void reset_runtime(MessageBoxes* boxes = nullptr, Clock* clock = nullptr,
                   Sleeper* sleeper = nullptr);

// ---------------------------------------------------------------------------------------------
// Errors (runtime/errors.cpp)
// ---------------------------------------------------------------------------------------------
inline bool error_pending() {
    return rt().errors.pending_error.load(std::memory_order_relaxed) != 0;
}
void raise_error(std::int32_t n);
const char* error_message(std::int32_t n);
void show_error_dialog();
// Ends the process (or, in the headless host, the program run) with the given code.
[[noreturn]] void exit_process(int code);
// An allocation failed where no site of its own handles it (the top of a runtime thread, a
// window callback): the critical "Out of memory" box, then the end of the process with exit
// code 0, as with the runtime's other out-of-memory failures.
[[noreturn]] void fail_out_of_memory();

// ---------------------------------------------------------------------------------------------
// The statement boundary (runtime/lifecycle.cpp)
// ---------------------------------------------------------------------------------------------
void statement_hook(std::uint32_t line);
// After every statement of the clock program: one load and test while nothing is pending.
inline void end_of_statement(std::uint32_t line) {
    if (rt().life.pending_event.load(std::memory_order_acquire) != 0) statement_hook(line);
}

// ---------------------------------------------------------------------------------------------
// Time (runtime/time.cpp)
// ---------------------------------------------------------------------------------------------
void establish_time_base();
void update_tick_count();
RtString date_text();
std::uint32_t run_time_ms();

// ---------------------------------------------------------------------------------------------
// Processor set-up (runtime/processor.cpp)
// ---------------------------------------------------------------------------------------------
// Round to nearest (ties to even), every floating-point exception masked, full 64-bit mantissa
// for long double. The floating-point environment belongs to a thread: call it at start-up and
// again first thing on the program thread.
void set_floating_point_mode();

}  // namespace ulm

namespace ulm {
// How the process ends. The default handler calls std::exit; the headless host and tests install
// their own (which must not return either, e.g. by parking or throwing on their own thread).
using ExitHandler = void (*)(int code);
void set_exit_handler(ExitHandler handler);
}  // namespace ulm
