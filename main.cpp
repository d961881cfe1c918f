// ulmclock: the astronomical clock of Ulm on an emulated PC graphics screen.
#include "runtime/runtime.h"

int main(int argc, char** argv) {
    ulm::reset_runtime();
    ulm::screen_mode(12, 0, 0, 0, 0, 1);
    return 0;
}
