#include "runtime/runtime.h"

#include <cstdlib>

namespace ulm {

namespace {
std::unique_ptr<Runtime> the_runtime = std::make_unique<Runtime>();
std::atomic<ExitHandler> exit_handler{nullptr};
}  // namespace

Runtime& rt() { return *the_runtime; }

void reset_runtime(MessageBoxes* boxes, Clock* clock) {
    auto fresh = std::make_unique<Runtime>();
    fresh->boxes = boxes ? boxes : &stderr_message_boxes();
    fresh->clock = clock ? clock : &system_clock();
    the_runtime = std::move(fresh);
}

void set_exit_handler(ExitHandler handler) { exit_handler.store(handler); }

void exit_process(int code) {
    if (ExitHandler handler = exit_handler.load()) handler(code);
    std::exit(code);
}

}  // namespace ulm
