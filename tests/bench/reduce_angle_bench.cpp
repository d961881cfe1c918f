// The solar hand's raw angle far from 2015: the loop against the shortcut.
#include <benchmark/benchmark.h>

#include "clock/clock.h"

namespace {

template <double (*Reduce)(double, float)>
void BM_SolarHand(benchmark::State& state) {
    const double day_count = static_cast<double>(state.range(0));
    double x = ulm::kStartAngle + ulm::kSolarRate * day_count;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(Reduce(x, 360.0f));
    }
}

BENCHMARK(BM_SolarHand<ulm::reduce_angle_loop>)
    ->Name("reduce_angle_loop")
    ->Arg(0)
    ->Arg(10'000)
    ->Arg(1'000'000);
// 10^15 days puts the angle near 2^58, where the passes round and the loop cannot be run.
BENCHMARK(BM_SolarHand<ulm::reduce_angle>)
    ->Name("reduce_angle")
    ->Arg(0)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Arg(1'000'000'000'000'000);

}  // namespace
