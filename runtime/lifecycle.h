// Start-up, the program thread, the statement hook and shutdown.
//
// Threads: start_runtime runs on the window thread (the process's main thread) and starts the
// program thread, event_timer_thread and frame_thread before it creates the window.
// statement_hook, park_program_thread and end_program run on the program thread only; shutdown
// on frame_thread only; on_window_close on the window thread.
#pragma once

#include <cstdint>

namespace ulm {

// The program body the runtime runs on its program thread (the clock: run_clock). It never
// returns normally: it ends in end_program or is parked.
using ProgramBody = void (*)();

// The whole start-up in order, then the window's event loop; returns only with the exit code
// of a failed start (1 when no display or display mode is available).
int start_runtime(int argc, char** argv, ProgramBody body);

[[noreturn]] void park_program_thread();
[[noreturn]] void end_program();
[[noreturn]] void shutdown();
void on_window_close();
void on_arithmetic_fault(int signal_number);

}  // namespace ulm
