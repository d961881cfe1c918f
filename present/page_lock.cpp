// page_lock: the program thread asks (Requested), frame_thread grants (Granted) at its next build
// and then builds nothing until the program thread frees it (Free). A replaced or resized display
// page is so never read half-way through its replacement.
#include <thread>

#include "present/present.h"

namespace ulm {

namespace {
bool page_lock_applies(const PresentState& p) {
    return frames_built_automatically(p) && p.frame_thread_started.load(std::memory_order_acquire);
}
}  // namespace

bool acquire_page_lock(PresentState& p, const std::atomic<std::uint8_t>& stop) {
    if (!page_lock_applies(p)) return true;
    PageLock expected = PageLock::Free;
    p.page_lock.compare_exchange_strong(expected, PageLock::Requested, std::memory_order_acq_rel);
    // frame_thread grants the lock at its next build (about 32 ms at most).
    while (p.page_lock.load(std::memory_order_acquire) != PageLock::Granted) {
        // A build that began before the request may still be reading the page: without the
        // grant the page is not ours to replace, however the stop came.
        if (stop.load(std::memory_order_acquire)) return false;
        std::this_thread::yield();
    }
    return true;
}

void release_page_lock(PresentState& p) {
    if (!page_lock_applies(p)) return;
    p.page_lock.store(PageLock::Free, std::memory_order_release);
}

}  // namespace ulm
