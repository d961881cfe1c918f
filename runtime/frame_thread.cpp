// frame_thread: the tick count, a frame build on every second pass, the lock keys mirrored on the
// others, and the exit checks that start shutdown. The building itself is present/'s; this is
// where the runtime hands it the display page and reports what it cannot do.
#include "present/present.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"

namespace ulm {

void build_frame(Runtime& rt) {
    if (build_frame(rt.present, rt.pages.display_page) == BuildResult::NoFreeFrame) {
        rt.boxes.load(std::memory_order_acquire)
            ->show("Alert", "Software frame buffer: Failed to find available frame", BoxButtons::Ok,
                   false);
    }
}

void frame_thread_main(Runtime& rt) {
    Lifecycle& life = rt.life;
    PresentState& p = rt.present;
    bool build_pass = false;
    for (;;) {
        if (life.close_requested.load(std::memory_order_acquire) != 0) shutdown(rt);
        update_tick_count(rt);
        sleep_ms(15);
        sleep_ms(1);
        if (life.process_exiting.load(std::memory_order_acquire)) return;
        if (life.exit_requested.load(std::memory_order_acquire)) shutdown(rt);
        build_pass = !build_pass;
        if (build_pass) {
            if (frames_built_automatically(p)) build_frame(rt);
            count_frame_pass(p);
        } else {
            sync_lock_keys(rt);
        }
    }
}

void acquire_page_lock(Runtime& rt) {
    if (!acquire_page_lock(rt.present, rt.life.stop_program)) park_program_thread(rt);
}

void release_page_lock(Runtime& rt) {
    release_page_lock(rt.present);
}

}  // namespace ulm
