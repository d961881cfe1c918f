// Start-up, the program thread, the statement hook and shutdown.
//
// Threads: start_runtime runs on the window thread (the process's main thread) and starts the
// program thread, event_timer_thread and frame_thread before it creates the window.
// statement_hook, park_program_thread and end_program run on the program thread only; shutdown
// on frame_thread only; on_window_close on the window thread.
#pragma once

#include <cstdint>
#include <thread>

namespace ulm {

class KeyboardSource;
class PromptWatcher;

// The program body the runtime runs on its program thread (the clock: run_clock). It never
// returns normally: it ends in end_program or is parked.
using ProgramBody = void (*)();

// The window the runtime shows its display page in (window/window.h: run_window): runs the event
// loop on the calling thread and returns only with the exit code of a failed start.
using WindowLoop = int (*)(int argc, char** argv);

// The whole start-up in order, then `window`'s event loop; returns only with the exit code of a
// failed start (1 when no display or display mode is available).
int start_runtime(int argc, char** argv, ProgramBody body, WindowLoop window);

[[noreturn]] void park_program_thread();
[[noreturn]] void end_program();
[[noreturn]] void shutdown();
void on_window_close();
// Before the process ends (exit_process, a failed start): asks the program thread to park and
// waits, a second at most, until the runtime threads other than the caller have parked or ended,
// so that none of them still runs while the process's static objects are destroyed.
void quiet_runtime_threads();
void on_arithmetic_fault(int signal_number);
// Idles in 10 ms steps and acknowledges the shutdown (bit 2 of stopped_threads).
void event_timer_thread();

// frame_thread's body (runtime/frame_thread.cpp): tick count, a frame build every second pass,
// lock-key mirroring on the others, and the exit checks that start shutdown.
void frame_thread_main();
// One frame build from the display page (frame_thread, or a test standing in for it); a full
// frame table is reported in a message box.
void build_frame();
// Program thread: present's page lock around a change of the display page's identity, size,
// text grid or font; the wait gives up once the program is being stopped.
void acquire_page_lock();
void release_page_lock();

// ---------------------------------------------------------------------------------------------
// Headless hosting (runtime/host.h): the start-up of start_runtime without the window, with
// `keyboard` as the system keyboard and `watcher` (may be null) told of every prompt the program
// begins (runtime/input.h). The three threads come back joinable, and a run ends without
// ending the process: exit_process records its code in rt().life.exit_code and ends the calling
// runtime thread by unwinding it to its top function, park_program_thread unwinds the program
// thread once stop_program is set, and frame_thread and event_timer_thread stop once the run has
// ended. Program bodies must therefore let exceptions pass (no catch (...) that swallows, no
// noexcept on the way). Outside the host nothing of this applies.
// ---------------------------------------------------------------------------------------------
struct HostedThreads {
    std::thread program, event_timer, frame;
};
HostedThreads start_hosted_runtime(int argc, char** argv, ProgramBody body,
                                   KeyboardSource& keyboard, PromptWatcher* watcher = nullptr);
// Joins the three threads (after the run has ended) and puts back the process's exit handling,
// its arithmetic-fault handler and the current directory the start-up changed.
void join_hosted_runtime(HostedThreads& threads);

}  // namespace ulm
