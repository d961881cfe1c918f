// Start epochs of the benchmarks, taken as the epoch dialog takes them.
#pragma once

#include "clock/clock.h"

namespace ulm::bench {

// The day count of 1 January of `year` at `hour` (Greenwich).
inline double day_count_of_new_year(float year, double hour) {
    ClockState state;
    set_epoch(state, year, 1, 1, hour);
    day_count_from_epoch(state);
    return state.day_count;
}

}  // namespace ulm::bench
