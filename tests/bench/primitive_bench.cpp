// The pieces of one clock picture one by one, on a mode-12 page: the ring, a spoke, a dashed
// limit line, a disk with its fill, the printed texts. Where the time of a step goes.
#include <benchmark/benchmark.h>

#include "draw/draw.h"
#include "runtime/graphics.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {
namespace {

constexpr std::uint32_t kSolid = kLineFirstPoint | kLineColor;
constexpr std::uint32_t kDashed = kLineFirstPoint | kLineColor | kLineStyle;

// A fresh runtime whose write page is a cleared mode-12 page.
struct Mode12Page {
    Mode12Page() { screen_mode(rt, 12, 0, 0, 0, 0, 1); }
    Runtime rt;
};

void BM_RingCircle(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    for (auto _ : state) draw_circle(rt, 320, 240, 210, 15, 0, 0, 0, kCircleColor);
}
BENCHMARK(BM_RingCircle);

// Arg 0: the vertical spoke; 1: a slanted spoke; 2: the dashed limit line of radius 170.
void BM_Spoke(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    static const float lines[3][4] = {
        {320, 30, 320, 450}, {425, 58, 215, 422}, {487.4f, 205.8f, 152.6f, 274.2f}};
    const float* l = lines[state.range(0)];
    const std::uint32_t passed = state.range(0) == 2 ? kDashed : kSolid;
    for (auto _ : state) draw_line(rt, l[0], l[1], l[2], l[3], 15, kLine, 0x0707, passed);
}
BENCHMARK(BM_Spoke)->Arg(0)->Arg(1)->Arg(2);

// A disk of radius r drawn and filled, alternately in two colours so that every fill works.
void BM_DiskAndFill(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    const double r = static_cast<double>(state.range(0));
    std::int32_t colour = 3;
    for (auto _ : state) {
        draw_circle(rt, 320.4, 239.7, r, colour, 0, 0, 0, kCircleColor);
        paint_region(rt, 0, 0, colour, 0, nullptr, kPaintRelative | kPaintFill);
        colour ^= 6;
    }
}
BENCHMARK(BM_DiskAndFill)->Arg(4)->Arg(6)->Arg(10);

void BM_PrintLabel(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    const RtString label = "24";
    for (auto _ : state) {
        locate(rt, 2, 40, 0, 0, 0, 3);
        print_line(rt, label);
    }
}
BENCHMARK(BM_PrintLabel);

void BM_PrintUsingYear(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    for (auto _ : state) {
        locate(rt, 3, 2, 0, 0, 0, 3);
        print_formatted(rt, "####", 2026.0f, true);
    }
}
BENCHMARK(BM_PrintUsingYear);

}  // namespace
}  // namespace ulm
