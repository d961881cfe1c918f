// One animation step (clear, hands, picture, eclipse test) against a bare clear of the page,
// at three epochs. The step's floor is the clear: the picture itself is small.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "bench_epochs.h"
#include "clock/clock.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm::bench {
namespace {

void fresh_mode12_page(Runtime& rt) {
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
}

// What run_animation does between two looks at the keyboard.
void animation_step(Runtime& rt, ClockState& state) {
    clear_screen(rt, 0, 0, 0);
    step_clock(state);
    dial_date_and_time(state);
    draw_clock(rt, state);
    report_eclipses(rt, state);
}

void BM_AnimationStep(benchmark::State& bench, float year) {
    Runtime rt;
    fresh_mode12_page(rt);
    ClockState state;
    state.day_count = day_count_of_new_year(year, 13);
    state.step_hours = 0.5f;
    for (auto _ : bench) {
        animation_step(rt, state);
        benchmark::DoNotOptimize(rt.pages.write_page->pixels[0]);
    }
}
BENCHMARK_CAPTURE(BM_AnimationStep, year_2026, 2026.0f);
BENCHMARK_CAPTURE(BM_AnimationStep, year_minus_4000, -4000.0f);
BENCHMARK_CAPTURE(BM_AnimationStep, year_9000, 9000.0f);

void BM_ClearScreen(benchmark::State& bench) {
    Runtime rt;
    fresh_mode12_page(rt);
    for (auto _ : bench) {
        clear_screen(rt, 0, 0, 0);
        benchmark::DoNotOptimize(rt.pages.write_page->pixels[0]);
    }
}
BENCHMARK(BM_ClearScreen);

// Seconds per call of `body`, the best of several rounds of `calls` calls.
template <typename Body>
double seconds_per_call(int calls, Body body) {
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / calls);
    }
    return best;
}

}  // namespace

void print_step_summary() {
    Runtime rt;
    fresh_mode12_page(rt);
    const double clear = seconds_per_call(2000, [&] { clear_screen(rt, 0, 0, 0); });
    for (float year : {2026.0f, -4000.0f, 9000.0f}) {
        ClockState state;
        state.day_count = day_count_of_new_year(year, 13);
        state.step_hours = 0.5f;
        const double step = seconds_per_call(2000, [&] { animation_step(rt, state); });
        std::printf("step_vs_clear year=%d steps_per_s=%.0f ratio=%.2f\n", static_cast<int>(year),
                    1.0 / step, step / clear);
    }
}

}  // namespace ulm::bench
