// Placeholder for the window layer (present/window.cpp on its own branch), so that the executable
// links before that layer is merged. Delete this file when present/window.cpp lands.
#include <cstdio>

#include "present/present.h"

namespace ulm {

int run_window(int /*argc*/, char** /*argv*/) {
    std::fprintf(stderr, "ulmclock: this build has no window layer\n");
    return 1;
}

}  // namespace ulm
