// ulmclock: the astronomical clock of Ulm on an emulated PC graphics screen.
#include "runtime/runtime.h"

namespace {

// Interim program body until the clock's own flow (run_clock) is in place: the mode 12 page, then
// the closing message and the wait for a key.
void interim_body() {
    ulm::screen_mode(12, 0, 0, 0, 0, 1);
    ulm::end_of_statement(__LINE__);
    ulm::end_program();
}

}  // namespace

int main(int argc, char** argv) {
    return ulm::start_runtime(argc, argv, interim_body);
}
