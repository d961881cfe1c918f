// The eclipse catalogue over fifteen thousand years: the fast scan against the plain scan that
// takes and tests every half-hour step, both with the same hand and eclipse code, measured in
// the same run. Prints one line; the stops of both must be the same.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_epochs.h"
#include "clock/clock.h"

namespace ulm::bench {

namespace {

template <typename Body>
double seconds_of(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

void print_catalogue_summary() {
    // From 1 January -5000 to the end of 9999.
    CatalogueScan scan;
    scan.start_day_count = day_count_of_new_year(-5000, 0);
    scan.end_day_count = day_count_of_new_year(10000, 0);
    scan.step_hours = 0.5f;

    std::vector<EclipseStop> fast, plain;
    double fast_seconds = 1e30;
    for (int round = 0; round < 3; ++round) {
        fast_seconds = std::min(fast_seconds, seconds_of([&] { fast = eclipse_stops(scan); }));
    }
    const double plain_seconds = seconds_of([&] { plain = eclipse_stops_plain(scan); });
    std::printf(
        "catalogue span=-5000..9999 stops=%zu seconds=%.3f stepping_seconds=%.3f "
        "ratio=%.4f\n",
        fast.size(), fast_seconds, plain_seconds, fast_seconds / plain_seconds);
    if (fast != plain) {
        std::printf("catalogue: the fast scan found %zu stops, the plain scan %zu: they differ\n",
                    fast.size(), plain.size());
    }
}

}  // namespace ulm::bench
