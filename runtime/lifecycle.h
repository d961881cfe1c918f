// Start-up, the program thread, the statement hook and shutdown.
//
// Threads: start_runtime runs on the window thread (the process's main thread) and starts the
// program thread, event_timer_thread and frame_thread before it creates the window.
// statement_hook, park_program_thread and end_program run on the program thread only; shutdown
// on frame_thread only; on_window_close on the window thread. Each takes the Runtime of its run.
//
// What a run changes in the process itself (the current directory, the arithmetic-fault
// handler) is shared by every run in it: see "Headless hosting" below.
#pragma once

#include <cstdint>
#include <thread>

namespace ulm {

class KeyboardSource;
class PromptWatcher;

struct Runtime;

// The program body the runtime runs on its program thread (the clock: run_clock), given the
// Runtime of its run. It never returns normally: it ends in end_program or is parked.
using ProgramBody = void (*)(Runtime& rt);

// The window the runtime shows its display page in (window/window.h: run_window): runs the event
// loop on the calling thread and returns only with the exit code of a failed start.
using WindowLoop = int (*)(Runtime& rt, int argc, char** argv);

// The desktop program: creates its Runtime (with the system services), runs the whole start-up
// in order, then `window`'s event loop; returns only with the exit code of a failed start (1
// when no display or display mode is available). The Runtime is never destroyed: the window and
// the runtime threads may still read it while the process's exit handlers run.
int start_runtime(int argc, char** argv, ProgramBody body, WindowLoop window);

[[noreturn]] void park_program_thread(Runtime& rt);
[[noreturn]] void end_program(Runtime& rt);
[[noreturn]] void shutdown(Runtime& rt);
void on_window_close(Runtime& rt);
// Before the process ends (exit_process, a failed start): asks the program thread to park and
// waits, a second at most, until the runtime threads other than the caller have parked or ended,
// so that none of them still runs while the process's static objects are destroyed.
void quiet_runtime_threads(Runtime& rt);
// SIGFPE on a program thread: integer division by zero there is the runtime's error 11 in the
// run of that thread. The handler finds the run through the one reference a program thread
// keeps to its Runtime (set when the thread starts; thread-local, so runs on other threads do
// not see it). On any other thread the fault gets the system's default action.
void on_arithmetic_fault(int signal_number);
// Idles in 10 ms steps and acknowledges the shutdown (bit 1 of stopped_threads, value 2).
void event_timer_thread(Runtime& rt);

// frame_thread's body (runtime/frame_thread.cpp): tick count, a frame build every second pass,
// lock-key mirroring on the others, and the exit checks that start shutdown.
void frame_thread_main(Runtime& rt);
// One frame build from the display page (frame_thread, or a test standing in for it); a full
// frame table is reported in a message box.
void build_frame(Runtime& rt);
// Program thread: present's page lock around a change of the display page's identity, size,
// text grid or font. Returns only with the page free to change: once the program is being
// stopped the wait gives up and the program thread parks instead, leaving the page as it is
// (frame_thread may still be reading it).
void acquire_page_lock(Runtime& rt);
void release_page_lock(Runtime& rt);

// ---------------------------------------------------------------------------------------------
// Headless hosting (runtime/host.h): the start-up of start_runtime without the window, with
// `keyboard` as the system keyboard and `watcher` (may be null) told of every prompt the program
// begins (runtime/input.h), on a fresh Runtime `rt` that the caller owns. The three threads come
// back joinable, and a run ends without ending the process: exit_process records its code in
// rt.life.exit_code and ends the calling runtime thread by unwinding it to its top function,
// park_program_thread unwinds the program thread once stop_program is set, and frame_thread and
// event_timer_thread stop once the run has ended. Program bodies must therefore let exceptions
// pass (no catch (...) that swallows, no noexcept on the way). Outside the host nothing of this
// applies.
//
// Several hosted runs may go at once, each with its own Runtime. The process-wide things a start
// changes are counted over the runs: the first start enters the executable's folder and installs
// the arithmetic-fault handler, and the last join puts back the directory and the handler that
// were there before.
// ---------------------------------------------------------------------------------------------
struct HostedThreads {
    std::thread program, event_timer, frame;
};
// A thread that cannot be started throws its std::system_error once the threads that did start
// are joined and the run's process changes are undone.
HostedThreads start_hosted_runtime(Runtime& rt, int argc, char** argv, ProgramBody body,
                                   KeyboardSource& keyboard, PromptWatcher* watcher = nullptr);
// Joins the three threads (after the run has ended); the last run to be joined puts back the
// process's arithmetic-fault handler and the current directory the first start changed.
void join_hosted_runtime(Runtime& rt, HostedThreads& threads);

}  // namespace ulm
