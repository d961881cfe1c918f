#include "runtime/lifecycle.h"

#include <chrono>
#include <thread>

#include "runtime/runtime.h"

namespace ulm {

namespace {
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

void statement_hook(std::uint32_t line) {
    Lifecycle& life = rt().life;
    life.pending_event.store(0, std::memory_order_release);
    for (;;) {
        if (life.stop_program.load(std::memory_order_acquire)) park_program_thread();
        if ((life.suspended.load(std::memory_order_acquire) & 1) == 0) break;
        sleep_ms(10);
    }
    if (rt().errors.pending_error.load(std::memory_order_relaxed) != 0) {
        rt().errors.error_line = line;
        show_error_dialog();
    }
    // No trapped keys or timed events exist, so the event dispatcher has nothing to serve.
}

void park_program_thread() {
    Lifecycle& life = rt().life;
    life.stopped_threads.fetch_or(1, std::memory_order_acq_rel);
    while (!life.stop_program.load(std::memory_order_acquire)) sleep_ms(16);
    for (;;) sleep_ms(16);
}

}  // namespace ulm
