// The clock's side of the comparison: its eclipse stops over whole years from the catalogue,
// grouped into events as the eclipse list groups them.
#include "cli/compare.h"

namespace ulm::cli {

namespace {

// day_count of 1 January of `year` at 00:00, as the epoch dialog would take that answer.
double day_count_of_new_year(std::int64_t year) {
    ClockState state;
    set_epoch(state, static_cast<float>(year), 1, 1, 0.0);
    day_count_from_epoch(state);
    return state.day_count;
}

}  // namespace

std::vector<ClockEvent> clock_events_of_years(std::int64_t first_year, std::int64_t last_year) {
    const CatalogueScan scan{.start_day_count = day_count_of_new_year(first_year),
                             .step_hours = 0.5f,
                             .end_day_count = day_count_of_new_year(last_year + 1),
                             .max_stops = 0};
    std::vector<ClockEvent> out;
    for (const EclipseEvent& e : eclipse_events(eclipse_stops(scan))) {
        out.push_back(
            {e.first.day_count, e.last.day_count, e.strongest, static_cast<int>(e.stop_count)});
    }
    return out;
}

}  // namespace ulm::cli
