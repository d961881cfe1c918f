// frame_thread: the tick count, a frame build on every second pass, the lock keys mirrored on the
// others, and the exit checks that start shutdown. The building itself is present/'s; this is
// where the runtime hands it the display page and reports what it cannot do.
#include "present/present.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"

namespace ulm {

void build_frame() {
    Runtime& r = rt();
    if (build_frame(r.present, r.pages.display_page) == BuildResult::NoFreeFrame) {
        r.boxes.load(std::memory_order_acquire)
            ->show("Alert", "Software frame buffer: Failed to find available frame", BoxButtons::Ok,
                   false);
    }
}

void frame_thread_main() {
    Runtime& r = rt();
    Lifecycle& life = r.life;
    PresentState& p = r.present;
    bool build_pass = false;
    for (;;) {
        if (life.close_requested.load(std::memory_order_acquire) != 0) shutdown();
        update_tick_count();
        sleep_ms(15);
        sleep_ms(1);
        if (life.process_exiting.load(std::memory_order_acquire)) return;
        if (life.exit_requested.load(std::memory_order_acquire)) shutdown();
        build_pass = !build_pass;
        if (build_pass) {
            if (frames_built_automatically(p)) build_frame();
            count_frame_pass(p);
        } else {
            sync_lock_keys();
        }
    }
}

void acquire_page_lock() {
    Runtime& r = rt();
    acquire_page_lock(r.present, r.life.stop_program);
}

void release_page_lock() {
    release_page_lock(rt().present);
}

}  // namespace ulm
