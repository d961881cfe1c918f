// Drawing cost of one clock picture: 12 lines, 4 circles and 3 fills on a cleared mode-12 page,
// with the sizes and styles of the dial; and the bounded cost of huge circles.
#include <benchmark/benchmark.h>

#include <cmath>

#include "draw/draw.h"
#include "runtime/graphics.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {
namespace {

constexpr double kPiPrime = 3.1415926535;
constexpr std::uint32_t kSolid = kLineFirstPoint | kLineColor;
constexpr std::uint32_t kDashed = kLineFirstPoint | kLineColor | kLineStyle;

struct HandPoint {
    float x, y;
};

// A point at radius r on a hand at `deg` degrees clockwise from the top.
HandPoint hand_point(double deg, double r) {
    const double a = kPiPrime * (90.0 - deg) / 180.0;
    return {static_cast<float>(320.0 + r * std::cos(a)),
            static_cast<float>(240.0 - r * std::sin(a))};
}

void draw_dial_primitives(Runtime& rt, double sun_deg, double moon_deg, double node_deg) {
    // Solar hand: line without a colour, disk of radius 6, filled.
    const HandPoint sun_tip = hand_point(sun_deg, 194), sun_disk = hand_point(sun_deg, 197);
    draw_line(rt, 320, 240, sun_tip.x, sun_tip.y, 0, kLine, 0, kLineFirstPoint);
    draw_circle(rt, sun_disk.x, sun_disk.y, 6, 15, 0, 0, 0, kCircleColor);
    paint_region(rt, 0, 0, 15, 0, nullptr, kPaintRelative | kPaintFill);
    // Lunar hand: radius 178, disk of radius 4.
    const HandPoint moon_tip = hand_point(moon_deg, 178), moon_disk = hand_point(moon_deg, 180);
    draw_line(rt, 320, 240, moon_tip.x, moon_tip.y, 14, kLine, 0, kSolid);
    draw_circle(rt, moon_disk.x, moon_disk.y, 4, 14, 0, 0, 0, kCircleColor);
    paint_region(rt, 0, 0, 14, 0, nullptr, kPaintRelative | kPaintFill);
    // Six spokes between opposite dial points, the ring, the hub.
    static const float spokes[6][4] = {{320, 30, 320, 450},  {425, 58, 215, 422},
                                       {502, 135, 138, 345}, {530, 240, 110, 240},
                                       {502, 345, 138, 135}, {425, 422, 215, 58}};
    for (const auto& s : spokes) draw_line(rt, s[0], s[1], s[2], s[3], 15, kLine, 0, kSolid);
    draw_circle(rt, 320, 240, 210, 0, 0, 0, 0, 0);
    draw_circle(rt, 320, 240, 10, 3, 0, 0, 0, kCircleColor);
    paint_region(rt, 0, 0, 3, 0, nullptr, kPaintRelative | kPaintFill);
    // Draconic hand: two dashed diameters of radius 170, two solid ones of radius 190.
    const struct {
        double offset, radius;
        bool dashed;
    } limits[] = {{10, 170, true}, {-10, 170, true}, {15.5, 190, false}, {-15.5, 190, false}};
    for (const auto& l : limits) {
        const HandPoint a = hand_point(node_deg + l.offset, l.radius);
        const HandPoint b = hand_point(node_deg + l.offset + 180, l.radius);
        draw_line(rt, a.x, a.y, b.x, b.y, 10, kLine, 0x0707, l.dashed ? kDashed : kSolid);
    }
}

// A fresh runtime whose write page is a cleared mode-12 page.
struct Mode12Page {
    Mode12Page() { screen_mode(rt, 12, 0, 0, 0, 0, 1); }
    Runtime rt;
};

void BM_DialPrimitives(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    for (auto _ : state) {
        state.PauseTiming();
        clear_screen(rt, 0, 0, 0);
        state.ResumeTiming();
        draw_dial_primitives(rt, 195.0, 212.5, 77.25);
    }
    benchmark::DoNotOptimize(rt.pages.write_page->pixels[240 * 640 + 320]);
}
BENCHMARK(BM_DialPrimitives);

void BM_DialPrimitivesWithClear(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    for (auto _ : state) {
        clear_screen(rt, 0, 0, 0);
        draw_dial_primitives(rt, 195.0, 212.5, 77.25);
    }
    benchmark::DoNotOptimize(rt.pages.write_page->pixels[240 * 640 + 320]);
}
BENCHMARK(BM_DialPrimitivesWithClear);

// Huge radii: walked only near the view. Arg 0: a circle of radius 1e9 across the page; arg 1:
// the flattest case, an ellipse of radius 2.1e9 and aspect 1e-9 along a row of the page.
void BM_HugeCircle(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const double leg = 1e9 * std::sqrt(0.5);  // the circle passes through (320, 240)
            draw_circle(rt, 320 - leg, 240 + leg, 1e9, 9, 0, 0, 0, kCircleColor);
        } else {
            draw_circle(rt, 600 - 2.1e9, 240, 2.1e9, 9, 0, 0, 1e-9, kCircleColor | kCircleAspect);
        }
    }
}
BENCHMARK(BM_HugeCircle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The largest circle still walked whole (2^20 steps per quarter), mostly off the page.
void BM_LargestFullWalk(benchmark::State& state) {
    Mode12Page page;
    Runtime& rt = page.rt;
    for (auto _ : state) draw_circle(rt, 320, 240 + 667000, 667000, 9, 0, 0, 0, kCircleColor);
}
BENCHMARK(BM_LargestFullWalk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ulm
