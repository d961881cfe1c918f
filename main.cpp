// ulmclock: the astronomical clock of Ulm on an emulated PC graphics screen.
#include "clock/clock.h"
#include "runtime/lifecycle.h"
#include "window/window.h"

int main(int argc, char** argv) {
    return ulm::start_runtime(argc, argv, &ulm::run_clock, &ulm::run_window);
}
