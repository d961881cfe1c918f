// The runtime: its shared state and the services around the program (errors, the statement
// boundary, time).
//
// Owns
//   - Runtime, all the state of one run of a program, grouped by subsystem: lifecycle flags,
//     errors, pages (screen/), the drawing's state (draw/), frames (present/), keyboard,
//     prompts, the line input's field tables, time base and low_memory. There is no process-wide
//     instance: whoever runs a program owns its Runtime (start_runtime for the desktop program,
//     HostedRun for a run without a window, a test's fixture) and every function that reaches
//     runtime state takes the Runtime it works on as its first parameter, `rt`. So several runs
//     can live in one process at once, each on its own threads.
//   - raise_error / error_message / show_error_dialog, the statement boundary (statement_hook),
//     the time base and date_text. Start-up, threads, keyboard and line input are declared in
//     runtime/lifecycle.h, runtime/keyboard.h and runtime/input.h; running the program without
//     a window in runtime/host.h.
//
// Threads
//   Each field below says which thread writes it and how the others come to read it; that is
//   the contract. "Start-up" means the thread that creates the Runtime and starts its threads,
//   before any of them runs (their start publishes what it wrote). The threads of one run are
//   its program thread, frame_thread, the event timer and the window thread (in a hosted run or
//   a test: the host thread, which plays the window thread's part).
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

struct Runtime;

// How a run ends when exit_process is called. Null: the process ends (std::exit). The headless
// host records the code and unwinds the calling runtime thread instead; tests throw. A handler
// must not return.
using ExitHandler = void (*)(Runtime& rt, int code);

// The flags that carry a run from start to end. Every flag is std::atomic; stop_program,
// exit_requested, close_requested, stopped_threads and quiet_threads only ever gain bits.
struct Lifecycle {
    // Set by any thread that needs the program thread's attention at its next statement
    // (release); cleared only by the program thread (statement_hook).
    std::atomic<std::int32_t> pending_event{0};
    // Set by exit_process (any thread) before anything else: worker threads stop touching
    // shared state.
    std::atomic<bool> process_exiting{false};
    // Start-up only: a headless run, whose runtime threads end instead of the process, and the
    // handler exit_process calls. Read by any thread of the run afterwards.
    bool hosted = false;
    ExitHandler exit_handler = nullptr;
    // The code exit_process was given in a hosted run (-1 while running); written once, by the
    // thread that ends the run (compare-exchange), read by the host.
    std::atomic<int> exit_code{-1};
    // Bit 0: Pause. Set and cleared by the window thread (key_down); read by the program thread.
    std::atomic<std::uint8_t> suspended{0};
    // Set by frame_thread (shutdown) or by whoever ends the process; read by every thread.
    std::atomic<std::uint8_t> stop_program{0};
    // Set by the window thread (Break, Alt+F4) or the program thread (end_program, the error
    // dialog's No); frame_thread acts on it.
    std::atomic<std::uint8_t> exit_requested{0};
    // Set by the window thread (the close button, a lost display); frame_thread acts on it.
    std::atomic<std::uint32_t> close_requested{0};
    // 1 program thread parked (program thread), 2 event timer done (event timer); read by
    // frame_thread's shutdown.
    std::atomic<std::uint32_t> stopped_threads{0};
    // Set by start-up before the runtime threads start. Afterwards each runtime thread sets its
    // bit of `quiet_threads` once it will touch nothing any more (1 program thread parked, 2 event
    // timer ended, 4 frame_thread ended), which the process waits for before it ends.
    std::atomic<bool> threads_started{false};
    std::atomic<std::uint32_t> quiet_threads{0};
};

// The pending error: raised and cleared on the program thread; raise_error from a critical
// error on another thread ends the process without storing it.
struct ErrorState {
    std::atomic<std::int32_t> pending_error{0};  // program thread (relaxed: it alone reads it)
    std::uint32_t error_line = 0;                // program thread only
};

class KeyboardSource;
class PromptWatcher;

// The line input seen from outside (runtime/input.h): a host that drives the program follows its
// prompts here. The watcher is set before the program thread starts; `begun` is written by the
// program thread only (release, after the watcher returns) and read by the host (acquire).
struct PromptState {
    std::atomic<PromptWatcher*> watcher{nullptr};
    std::atomic<std::uint32_t> begun{0};
    // Set before the program thread starts by a host that looks at nothing but the pages at the
    // prompts (no window, no frames): the program may then leave out drawing that is cleared
    // again before any prompt shows it. Read by the program thread.
    bool only_prompts_seen = false;
};

struct KeyboardState {
    // Under held_keys_lock: the window thread (key_down, key_up) and frame_thread
    // (sync_lock_keys) both change it.
    std::mutex held_keys_lock;
    std::vector<std::uint32_t> held_keys;
    // The system keyboard's lock states for sync_lock_keys; nullptr: everything off. Set at
    // start-up and by the window thread once its window exists (release); read by frame_thread.
    std::atomic<KeyboardSource*> source{nullptr};
};

// The owner slot of the window layer's state: the window layer derives its state from this and
// installs it at start-up, after the runtime is fresh; the runtime keeps it without knowing it.
struct WindowLayerState {
    virtual ~WindowLayerState() = default;
};

// Start-up only (establish_time_base); read by frame_thread (update_tick_count).
struct TimeBase {
    std::uint32_t start_clock = 0;
    std::uint32_t start_ms_of_day = 0;
};

// Start-up only; read by any thread afterwards.
struct ProcessInfo {
    std::vector<std::string> args;  // args[0] is the program's path as started
    std::string start_directory;
    std::string command_tail;  // arguments after the program name, joined with blanks
};

struct Runtime {
    // A fresh runtime with the given services (nullptr: the system ones). They are the caller's
    // and must outlive the Runtime.
    explicit Runtime(MessageBoxes* boxes = nullptr, Clock* clock = nullptr,
                     Sleeper* sleeper = nullptr);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Lifecycle life;        // see Lifecycle
    ErrorState errors;     // see ErrorState
    PageStore pages;       // program thread; frame_thread reads display_page (screen/screen.h)
    DrawState draw;        // program thread only: the drawing's storage and kept outlines
    PresentState present;  // each field says its thread (present/present.h)
    KeyboardState keyboard;
    PromptState prompts;
    InputState input;  // program thread only
    TimeBase time;
    ProcessInfo process;
    // The emulated BIOS data area. The KeyBuffer inside it (KeyBuffer, runtime/keyboard.h) has
    // one writer per index: the window thread publishes slots with a release store of the tail,
    // the program thread frees them with a release store of the head. The keyboard flag bytes
    // are written under held_keys_lock, the tick count by frame_thread (relaxed atomic_ref
    // stores); the program thread reads them.
    std::vector<std::uint8_t> low_memory = std::vector<std::uint8_t>(lowmem::kSize, 0);
    // Set at start-up; replaced by the window layer once the display is open (release), read by
    // any thread that shows a box (acquire).
    std::atomic<MessageBoxes*> boxes;
    Clock* clock;      // start-up only; used by any thread
    Sleeper* sleeper;  // start-up only; used by the program thread
    // The window layer's state; empty without a window (tests, the headless host). Installed on
    // the window thread before the window layer's services are published to other threads.
    std::unique_ptr<WindowLayerState> window;
};

// ---------------------------------------------------------------------------------------------
// Errors (runtime/errors.cpp)
// ---------------------------------------------------------------------------------------------
inline bool error_pending(const Runtime& rt) {
    return rt.errors.pending_error.load(std::memory_order_relaxed) != 0;
}
void raise_error(Runtime& rt, std::int32_t n);
const char* error_message(std::int32_t n);
void show_error_dialog(Runtime& rt);
// Ends the process (or, in the headless host, the program run) with the given code.
[[noreturn]] void exit_process(Runtime& rt, int code);
// An allocation failed where no site of its own handles it (the top of a runtime thread, a
// window callback): the critical "Out of memory" box, then the end of the process with exit
// code 0, as with the runtime's other out-of-memory failures.
[[noreturn]] void fail_out_of_memory(Runtime& rt);

// ---------------------------------------------------------------------------------------------
// The statement boundary (runtime/lifecycle.cpp)
// ---------------------------------------------------------------------------------------------
void statement_hook(Runtime& rt, std::uint32_t line);
// After every statement of the clock program: one load and test while nothing is pending.
inline void end_of_statement(Runtime& rt, std::uint32_t line) {
    if (rt.life.pending_event.load(std::memory_order_acquire) != 0) statement_hook(rt, line);
}

// ---------------------------------------------------------------------------------------------
// Time (runtime/time.cpp)
// ---------------------------------------------------------------------------------------------
void establish_time_base(Runtime& rt);
void update_tick_count(Runtime& rt);
RtString date_text(Runtime& rt);
std::uint32_t run_time_ms(Runtime& rt);

// ---------------------------------------------------------------------------------------------
// Processor set-up (runtime/processor.cpp)
// ---------------------------------------------------------------------------------------------
// Round to nearest (ties to even), every floating-point exception masked, full 64-bit mantissa
// for long double. The floating-point environment belongs to a thread: call it at start-up and
// again first thing on the program thread.
void set_floating_point_mode();

}  // namespace ulm
