// The one main() of the benchmark binary; every tests/bench/*.cpp registers its benchmarks.
// After them come the summary of the animation step against a bare page clear and the eclipse
// catalogue's fast scan against the plain one.
#include <benchmark/benchmark.h>

namespace ulm::bench {
void print_step_summary();
void print_catalogue_summary();
}  // namespace ulm::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ulm::bench::print_step_summary();
    ulm::bench::print_catalogue_summary();
    return 0;
}
