#include "runtime/runtime.h"

#include <cstdlib>
#include <utility>

#include "runtime/lifecycle.h"

namespace ulm {

namespace {
// Never destroyed at exit: the window and worker threads may still read it while exit handlers
// run, and the process ends right after.
Runtime* the_runtime = new Runtime();
std::atomic<ExitHandler> exit_handler{nullptr};
}  // namespace

Runtime& rt() {
    return *the_runtime;
}

void reset_runtime(MessageBoxes* boxes, Clock* clock, Sleeper* sleeper) {
    auto* fresh = new Runtime();
    fresh->boxes = boxes ? boxes : &stderr_message_boxes();
    fresh->clock = clock ? clock : &system_clock();
    fresh->sleeper = sleeper ? sleeper : &system_sleeper();
    delete std::exchange(the_runtime, fresh);
}

void set_exit_handler(ExitHandler handler) {
    exit_handler.store(handler);
}

void exit_process(int code) {
    rt().life.process_exiting.store(true, std::memory_order_release);
    if (ExitHandler handler = exit_handler.load()) handler(code);
    quiet_runtime_threads();
    std::exit(code);
}

}  // namespace ulm
