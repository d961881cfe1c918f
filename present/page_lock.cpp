#include "present/present.h"

#include <thread>

#include "runtime/runtime.h"

namespace ulm {

namespace {
bool page_lock_applies() {
    PresentState& p = rt().present;
    return frames_built_automatically(p) &&
           p.frame_thread_started.load(std::memory_order_acquire);
}
}  // namespace

void acquire_page_lock() {
    if (!page_lock_applies()) return;
    PresentState& p = rt().present;
    std::int32_t expected = 0;
    p.page_lock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    // frame_thread grants the lock at its next build (about 32 ms at most).
    while (p.page_lock.load(std::memory_order_acquire) != 2) {
        if (rt().life.stop_program.load(std::memory_order_acquire)) break;
        std::this_thread::yield();
    }
}

void release_page_lock() {
    if (!page_lock_applies()) return;
    rt().present.page_lock.store(0, std::memory_order_release);
}

}  // namespace ulm
