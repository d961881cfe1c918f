/*
 * Builds a Runtime on the given services or the process's own, and ends a run through its exit
 * handler or std::exit.
 */
#include "runtime/runtime.h"

#include <cstdlib>

#include "runtime/lifecycle.h"

namespace ulm {

Runtime::Runtime(MessageBoxes* boxes, Clock* clock, Sleeper* sleeper)
    : boxes(boxes ? boxes : &stderr_message_boxes()),
      clock(clock ? clock : &system_clock()),
      sleeper(sleeper ? sleeper : &system_sleeper()) {}

void exit_process(Runtime& rt, int code) {
    rt.life.process_exiting.store(true, std::memory_order_release);
    // A handler must not return, so the wait and std::exit below run only when none is set.
    if (ExitHandler handler = rt.life.exit_handler) handler(rt, code);
    quiet_runtime_threads(rt);
    std::exit(code);
}

}  // namespace ulm
