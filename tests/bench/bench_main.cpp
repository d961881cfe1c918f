// The one main() of the benchmark binary; every tests/bench/*.cpp registers its benchmarks.
// After them comes the summary of the animation step against a bare page clear.
#include <benchmark/benchmark.h>

namespace ulm::bench {
void print_step_summary();
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ulm::bench::print_step_summary();
    return 0;
}
