// Circles, arcs and ellipses: one quarter walked with a fixed angular step and mirrored.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "draw/draw_internal.h"

namespace ulm {

using namespace draw_detail;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = kPi / 2;

// Radii and centres beyond 2^31 pixels are not supported (nothing is drawn), like line
// coordinates outside the 32-bit range; every offset then fits easily in 64 bits and the
// double-precision walk stays far below a pixel of error.
constexpr double kMaxPixel = 2147483648.0;

// Up to this many steps per quarter the whole quarter is walked. A larger circle (a radius
// above about 667000 pixels) is walked only where its points come near the view: the rest
// could not change a pixel, and walking it would take seconds to minutes.
constexpr std::int64_t kFullWalkSteps = std::int64_t{1} << 20;
// Around the view, the windowed walk starts this many pixels and steps early.
constexpr double kWindowMarginPixels = 4.0;
constexpr std::int64_t kWindowMarginSteps = 4;

// The width of a pixel over its height where the mode spreads its pixels over a 4:3 screen:
// 320 x 200 (modes 1, 7, 13), 640 x 200 (2, 8), 640 x 350 (9, 10); square elsewhere. A circle
// is that much flatter in pixels, so that it looks round.
double default_aspect(std::uint16_t mode) {
    switch (mode) {
        case 1:
        case 7:
        case 13:
            return 0.8333333333333334;
        case 2:
        case 8:
            return 0.4166666666666667;
        case 9:
        case 10:
            return 0.7291666666666666;
        default:
            return 1.0;
    }
}

bool fits_single(double v) {
    return std::isfinite(v) && std::fabs(v) <= FLT_MAX;
}

struct StepRange {
    std::int64_t first, last;
};

class QuarterWalk {
  public:
    ScreenImage& page;
    Rect view;
    std::uint8_t value = 0;
    std::int64_t cx = 0, cy = 0;
    double rx = 0, ry = 0;
    double start = 0, end = 0;
    bool wrapped = false;
    std::int64_t n = 0;
    double d = 0, sd = 0, cd = 1;

    // The angular step and its sine and cosine; needed before any walk.
    void prepare_rotation() {
        if (n > 0) {
            d = kHalfPi / static_cast<double>(n);
            sd = std::sin(d);
            cd = std::cos(d);
        }
    }

    // Steps first..last (last <= n) from the unit vector and accumulators of step `first`.
    // Each plotted offset goes to emit(px, py, acc) with the accumulators as they stand.
    template <typename Emit>
    void walk(StepRange range, Emit&& emit) const {
        const double angle = static_cast<double>(range.first) * d;
        double c = range.first == 0 ? 1.0 : std::cos(angle);
        double s = range.first == 0 ? 0.0 : -std::sin(angle);
        double acc[4] = {angle, kPi - angle, kPi + angle, kTwoPi - angle};
        if (range.first == 0) acc[0] = 0, acc[1] = kPi, acc[2] = kPi, acc[3] = kTwoPi;

        std::int64_t lx = -1, ly = 0, px = -1, py = 0;
        for (std::int64_t k = range.first;; ++k) {
            const auto nx = static_cast<std::int64_t>(c * rx + 0.5);
            const auto ny = static_cast<std::int64_t>(ry * s - 0.5);
            if (k == range.first) {
                px = nx;
                py = ny;
                emit(px, py, acc);
                lx = px;
                ly = py;
            } else if (std::llabs(nx - lx) > 1 || std::llabs(ny - ly) > 1) {
                // The new point no longer touches the last plotted one: the pending point
                // bridges them. Otherwise it is dropped, which keeps the outline thin.
                emit(px, py, acc);
                lx = px;
                ly = py;
            }
            px = nx;
            py = ny;
            if (k == n) {
                emit(px, py, acc);  // the point at pi/2 always
                return;
            }
            if (k == range.last) return;
            const double c2 = sd * s + c * cd;
            const double s2 = cd * s - sd * c;
            c = c2;
            s = s2;
            acc[0] += d;
            acc[1] -= d;
            acc[2] += d;
            acc[3] -= d;
        }
    }

    // A walk that plots the mirror points of every offset, each tested against the arc.
    void walk_arc(StepRange range) {
        walk(range, [this](std::int64_t px, std::int64_t py, const double acc[4]) {
            plot_mirrors(px, py, acc);
        });
    }

    // The steps whose points can come near the view, for a quarter too large to walk whole.
    std::vector<StepRange> steps_near_view() const {
        const double left = view.left - kWindowMarginPixels;
        const double right = view.right + kWindowMarginPixels;
        const double top = view.top - kWindowMarginPixels;
        const double bottom = view.bottom + kWindowMarginPixels;
        const double fcx = static_cast<double>(cx), fcy = static_cast<double>(cy);
        std::vector<StepRange> ranges;
        for (int mirror = 0; mirror < 4; ++mirror) {
            const bool rightward = mirror == 0 || mirror == 3;
            const bool upward = mirror < 2;
            // Offsets from the centre, both >= 0: rx cos(angle) and ry sin(angle).
            const double xlo = rightward ? left - fcx : fcx - right;
            const double xhi = rightward ? right - fcx : fcx - left;
            const double ylo = upward ? fcy - bottom : top - fcy;
            const double yhi = upward ? fcy - top : bottom - fcy;
            if (xhi < 0 || xlo > rx || yhi < 0 || ylo > ry) continue;
            // rx cos(angle) falls, ry sin(angle) rises with the angle.
            double from = std::max(xhi >= rx ? 0.0 : std::acos(xhi / rx),
                                   ylo <= 0 ? 0.0 : std::asin(ylo / ry));
            double to = std::min(xlo <= 0 ? kHalfPi : std::acos(xlo / rx),
                                 yhi >= ry ? kHalfPi : std::asin(yhi / ry));
            if (from > to) continue;
            const double first = std::floor(from / d) - kWindowMarginSteps;
            const double last = std::ceil(to / d) + kWindowMarginSteps;
            ranges.push_back({static_cast<std::int64_t>(std::max(first, 0.0)),
                              static_cast<std::int64_t>(std::min(last, static_cast<double>(n)))});
        }
        std::sort(ranges.begin(), ranges.end(),
                  [](const StepRange& a, const StepRange& b) { return a.first < b.first; });
        std::vector<StepRange> merged;
        for (const StepRange& r : ranges) {
            if (!merged.empty() && r.first <= merged.back().last + 1) {
                merged.back().last = std::max(merged.back().last, r.last);
            } else {
                merged.push_back(r);
            }
        }
        return merged;
    }

    // The four mirror points without arc tests (a full circle).
    void plot_all_mirrors(std::int64_t px, std::int64_t py) {
        plot(page, view, cx + px, cy + py, value);
        plot(page, view, cx - px, cy + py, value);
        plot(page, view, cx - px, cy - py, value);
        plot(page, view, cx + px, cy - py, value);
    }

  private:
    bool in_arc(double a) const {
        return wrapped ? (a <= start || a >= end) : (start <= a && a <= end);
    }

    // The four mirror points, each tested with the accumulator of its quadrant.
    void plot_mirrors(std::int64_t px, std::int64_t py, const double acc[4]) {
        if (in_arc(acc[0])) plot(page, view, cx + px, cy + py, value);
        if (in_arc(acc[1])) plot(page, view, cx - px, cy + py, value);
        if (in_arc(acc[2])) plot(page, view, cx - px, cy - py, value);
        if (in_arc(acc[3])) plot(page, view, cx + px, cy - py, value);
    }
};

// A radius's bits, for an exact comparison (memcpy: the browser build's library has no
// std::bit_cast).
std::uint64_t bits_of(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Up to this many steps per quarter (a radius of about 1300 pixels) an outline is kept.
constexpr std::int64_t kKeptOutlineSteps = 2048;

// The outline of the walk's full circle: a kept one if the same radii and step count were drawn
// lately, else walked now into the slot replaced next (the walk is a pure function of rx, ry
// and n).
const QuarterOutline& quarter_outline(DrawState& state, QuarterWalk& walk) {
    const auto rx_bits = bits_of(walk.rx);
    const auto ry_bits = bits_of(walk.ry);
    for (const QuarterOutline& q : state.outlines) {
        if (q.n == walk.n && q.rx_bits == rx_bits && q.ry_bits == ry_bits) return q;
    }
    QuarterOutline& q = state.outlines[state.next_outline];
    state.next_outline = (state.next_outline + 1) % kKeptOutlines;
    q.n = walk.n;
    q.rx_bits = rx_bits;
    q.ry_bits = ry_bits;
    q.reach_x = q.reach_y = 0;
    q.offsets.clear();
    walk.prepare_rotation();
    walk.walk({0, walk.n}, [&q](std::int64_t px, std::int64_t py, const double*) {
        q.offsets.push_back({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)});
        q.reach_x = std::max<std::int64_t>(q.reach_x, std::llabs(px));
        q.reach_y = std::max<std::int64_t>(q.reach_y, std::llabs(py));
    });
    return q;
}

// The four mirror points of every offset of a full circle. Every arc test passes for a full
// circle, and the order of the points does not matter (they all get the same value).
void plot_outline(ScreenImage& page, const Rect& view, std::int64_t cx, std::int64_t cy,
                  const QuarterOutline& q, std::uint8_t value) {
    if (cx - q.reach_x >= view.left && cx + q.reach_x <= view.right && cy - q.reach_y >= view.top &&
        cy + q.reach_y <= view.bottom) {
        const std::ptrdiff_t width = page.width;
        std::uint8_t* centre = page.pixels + cy * width + cx;
        for (const auto offset : q.offsets) {
            // Copies: the pixel stores could otherwise be taken to change the offsets.
            const std::ptrdiff_t px = offset[0], down = offset[1] * width;
            centre[down + px] = value;
            centre[down - px] = value;
            centre[-down - px] = value;
            centre[-down + px] = value;
        }
        return;
    }
    for (const auto& [px, py] : q.offsets) {
        plot(page, view, cx + px, cy + py, value);
        plot(page, view, cx - px, cy + py, value);
        plot(page, view, cx - px, cy - py, value);
        plot(page, view, cx + px, cy - py, value);
    }
}

}  // namespace

std::int32_t draw_circle(ScreenImage& page, DrawState& state, double x, double y, double radius,
                         std::int32_t color, double start, double end, double aspect,
                         std::uint32_t passed) {
    if (!has_pixel_bytes(page)) return kIllegalFunctionCall;

    double from = (passed & kCircleStart) ? start : 0.0;
    double to = (passed & kCircleEnd) ? end : kTwoPi;
    bool from_line = false, to_line = false;
    if (from < 0) from_line = true, from = -from;
    if (to < 0) to_line = true, to = -to;
    // Written as "not within" so that a NaN angle is refused too.
    if (!(from <= kTwoPi) || !(to <= kTwoPi)) return kIllegalFunctionCall;
    bool wrapped = false;
    if (to < from) {
        std::swap(from, to);
        std::swap(from_line, to_line);
        wrapped = true;
    }

    if (passed & kCircleRelative) {
        x += page.last_x;
        y += page.last_y;
    }
    // A centre or radius that is not a finite number (or a centre the single-precision cursor
    // cannot hold) has no pixels: nothing is drawn and the cursor stays.
    if (!fits_single(x) || !fits_single(y) || !std::isfinite(radius)) return 0;
    page.last_x = static_cast<float>(x);
    page.last_y = static_cast<float>(y);

    double centre_x = x, centre_y = y, rim_x = x + radius;
    if (page.coord_mode == CoordMode::Window) {
        centre_x = centre_x * page.scale_x + page.scale_offset_x + page.view_offset_x;
        rim_x = rim_x * page.scale_x + page.scale_offset_x + page.view_offset_x;
        centre_y = centre_y * page.scale_y + page.scale_offset_y + page.view_offset_y;
    } else if (page.coord_mode == CoordMode::Viewport) {
        centre_x += page.view_offset_x;
        rim_x += page.view_offset_x;
        centre_y += page.view_offset_y;
    }

    const double r = std::fabs(rim_x - centre_x);
    double rx = r, ry = r;
    const double a = (passed & kCircleAspect) ? aspect : default_aspect(page.mode);
    if (a >= 0) {
        if (a < 1) {
            ry = r * a;
        } else if (a > 1) {
            rx = r / a;
        }
    } else if (a > -1) {
        ry = r * (a + 1);
    }

    const Rect view = clip_rect(page);
    if (view.empty() || view.left > rx + centre_x + 0.5 || view.top > ry + centre_y + 0.5 ||
        centre_x - rx - 0.5 > view.right || centre_y - ry - 0.5 > view.bottom) {
        return 0;
    }
    if (!(r <= kMaxPixel) || !(std::fabs(centre_x) < kMaxPixel) ||
        !(std::fabs(centre_y) < kMaxPixel)) {
        return 0;
    }

    const std::uint32_t circle_color =
        (passed & kCircleColor) ? static_cast<std::uint32_t>(color) : page.fg_color;
    page.draw_color = circle_color;

    QuarterWalk walk{page, view};
    walk.value = static_cast<std::uint8_t>(circle_color & page.color_mask);
    walk.cx = round_half_away(centre_x);
    walk.cy = round_half_away(centre_y);
    walk.rx = rx;
    walk.ry = ry;
    walk.start = from;
    walk.end = to;
    walk.wrapped = wrapped;
    walk.n = static_cast<std::int64_t>(kTwoPi * r / 4 + 0.5);
    // From 0 to 2 pi, not wrapped: every accumulator (0..2 pi) passes the arc test.
    const bool full = !wrapped && from <= 0 && to >= kTwoPi;

    auto radius_line = [&](double angle) {
        const auto px = static_cast<std::int64_t>(std::cos(angle) * rx + 0.5);
        const auto py = static_cast<std::int64_t>(ry * std::sin(angle) - 0.5);
        draw_pixel_line(page, view, walk.cx, walk.cy, walk.cx + px, walk.cy - py, circle_color,
                        kSolidStyle, false);
    };
    if (from_line) radius_line(from);
    if (full && walk.n <= kKeptOutlineSteps) {
        plot_outline(page, view, walk.cx, walk.cy, quarter_outline(state, walk), walk.value);
    } else {
        walk.prepare_rotation();
        const std::vector<StepRange> ranges =
            walk.n <= kFullWalkSteps ? std::vector<StepRange>{{0, walk.n}} : walk.steps_near_view();
        for (const StepRange& range : ranges) {
            if (full) {
                walk.walk(range, [&walk](std::int64_t px, std::int64_t py, const double*) {
                    walk.plot_all_mirrors(px, py);
                });
            } else {
                walk.walk_arc(range);
            }
        }
    }
    if (to_line) radius_line(to);
    return 0;
}

}  // namespace ulm
