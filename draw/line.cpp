// Points, lines and boxes, and the pixel services the circle and fill code share.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "draw/draw.h"
#include "draw/draw_internal.h"

namespace ulm {

namespace draw_detail {

namespace {

// The window scaling of one axis, in single precision like the cursor it applies to.
float window_scaled(const ScreenImage& page, float v, Axis axis) {
    const float scale = axis == Axis::kX ? page.scale_x : page.scale_y;
    const float offset = axis == Axis::kX ? page.scale_offset_x : page.scale_offset_y;
    const float scaled = v * scale;
    return scaled + offset;
}

// Nearest integer, halves to even (the default rounding mode), of a single-precision value
// after the window scaling; false for a value that is not a number or lies beyond +-2^62.
bool nearest_scaled(const ScreenImage& page, float v, Axis axis, std::int64_t& out) {
    if (page.coord_mode == CoordMode::Window) v = window_scaled(page, v, axis);
    const float r = std::nearbyint(v);
    if (!(std::fabs(r) < 4.611686e18f)) return false;  // also NaN
    out = static_cast<std::int64_t>(r);
    if (page.coord_mode != CoordMode::Plain) {
        out += axis == Axis::kX ? page.view_offset_x : page.view_offset_y;
    }
    return true;
}

// Single precision first, then the nearest integer with halves to even. Only called with a value
// inside the clip rectangle.
std::int64_t nearest_via_single(double t) {
    return static_cast<std::int64_t>(std::nearbyint(static_cast<float>(t)));
}

// Where a line that starts `distance` pixels before an edge meets it: `start` plus `slope`
// times the distance on the other axis, if that lies within lo..hi (a NaN never does).
bool meets_edge(std::int64_t distance, double slope, std::int64_t start, std::int32_t lo,
                std::int32_t hi, std::int64_t& at) {
    const double t = slope * static_cast<double>(distance) + static_cast<double>(start);
    if (!(lo <= t && t <= hi)) return false;
    at = nearest_via_single(t);
    return true;
}

// Moves an endpoint outside `r` onto the first edge, in the fixed order right, left, top,
// bottom, that the line crosses within the rectangle's other range. `mx` and `my` are the
// steps of x per row and of y per column.
bool clip_endpoint(std::int64_t x, std::int64_t y, double mx, double my, const Rect& r,
                   std::int64_t& nx, std::int64_t& ny) {
    if (x > r.right && mx < 0 && meets_edge(x - r.right, my, y, r.top, r.bottom, ny)) {
        nx = r.right;
        return true;
    }
    if (x < r.left && mx > 0 && meets_edge(r.left - x, my, y, r.top, r.bottom, ny)) {
        nx = r.left;
        return true;
    }
    if (y < r.top && my > 0 && meets_edge(r.top - y, mx, x, r.left, r.right, nx)) {
        ny = r.top;
        return true;
    }
    if (y > r.bottom && my < 0 && meets_edge(y - r.bottom, mx, x, r.left, r.right, nx)) {
        ny = r.bottom;
        return true;
    }
    return false;
}

// Steps a line whose endpoints lie inside `r`, testing every pixel against `r`: the
// single-precision accumulation of the minor coordinate may drift on very long lines of a
// large page.
void step_line_checked(ScreenImage& page, const Rect& r, std::int64_t x1, std::int64_t y1,
                       std::int64_t x2, std::int64_t y2, std::uint8_t value,
                       std::uint32_t pattern) {
    const std::int64_t dx = std::llabs(x2 - x1);
    const std::int64_t dy = std::llabs(y2 - y1);
    if (dx > dy) {
        const float slope = static_cast<float>(y2 - y1) / static_cast<float>(dx);
        const std::int64_t step = x2 < x1 ? -1 : 1;
        float c = static_cast<float>(y1);
        std::int64_t x = x1;
        for (std::int64_t i = 0; i <= dx; ++i) {
            pattern = std::rotl(pattern, 1);
            if (pattern & 1) plot(page, r, x, round_half_away(c), value);
            x += step;
            c += slope;
        }
    } else {
        const float slope = dy != 0 ? static_cast<float>(x2 - x1) / static_cast<float>(dy) : 0.0f;
        const std::int64_t step = y2 < y1 ? -1 : 1;
        float c = static_cast<float>(x1);
        std::int64_t y = y1;
        for (std::int64_t i = 0; i <= dy; ++i) {
            pattern = std::rotl(pattern, 1);
            if (pattern & 1) plot(page, r, round_half_away(c), y, value);
            y += step;
            c += slope;
        }
    }
}

// The fast stepping replays the single-precision accumulation c += slope exactly in integers:
// values are held as multiples of 2^-40 (every single-precision slope of a line within a page
// of at most 65535 pixels a side, and every sum it accumulates, is one). Within a binade of the
// sums the rounding unit is fixed, so the rounded increment is a constant and a run of steps
// needs one integer addition each instead of a dependent float addition.
constexpr int kFixedBits = 40;
constexpr std::int64_t kFixedHalf = std::int64_t{1} << (kFixedBits - 1);

// The single-precision sum of two single-precision values in fixed point (magnitudes below
// 2^58): the exact sum rounded to 24 significant bits, ties to even.
std::int64_t single_sum(std::int64_t a, std::int64_t b) {
    const std::int64_t v = a + b;
    std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    const int width = std::bit_width(mag);
    if (width <= 24) return v;  // 24 bits or fewer above 2^-40: exact
    const int shift = width - 24;
    const std::uint64_t unit = std::uint64_t{1} << shift;
    const std::uint64_t rest = mag & (unit - 1);
    mag -= rest;
    if (rest > unit / 2 || (rest == unit / 2 && (mag & unit))) mag += unit;
    return v < 0 ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
}

// One line on the fixed-point replay, without tests: the caller guarantees that every pixel
// lies on the page. `first` points at the pixel of the first major position and minor
// coordinate 0; `major_stride` is the pointer step along the major axis, `width` the row
// length.
template <bool kSolid, bool kXMajor>
void step_exact(std::uint8_t* first, std::ptrdiff_t major_stride, std::ptrdiff_t width,
                std::int64_t minor, std::int64_t count, std::int64_t s, std::uint8_t value,
                std::uint32_t pattern) {
    std::uint8_t* at = first;
    // The minor coordinate plus one half: shifted down, it is the rounded pixel coordinate
    // (the coordinate never falls to -1/2 or below, see step_line).
    auto put = [&](std::int64_t raised) {
        const std::int64_t minor_pixel = raised >> kFixedBits;
        std::uint8_t* pixel = at + (kXMajor ? minor_pixel * width : minor_pixel);
        if constexpr (kSolid) {
            *pixel = value;
        } else {
            pattern = std::rotl(pattern, 1);
            if (pattern & 1) *pixel = value;
        }
        at += major_stride;
    };
    std::int64_t c = minor << kFixedBits;
    std::int64_t k = 0;
    for (;;) {
        put(c + kFixedHalf);
        if (k == count) return;
        ++k;
        c = single_sum(c, s);
        // A run of constant increments: the sums c + s keep one rounding unit, c is a
        // multiple of it, and s does not lie halfway between two multiples.
        const std::int64_t v = c + s;
        const std::uint64_t mag =
            v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        const int bits = std::bit_width(mag);
        std::int64_t inc = s, lo = -(std::int64_t{1} << 24) + 1, hi = std::int64_t{1} << 24;
        if (bits > 24) {
            const std::int64_t unit = std::int64_t{1} << (bits - 24);
            if (c & (unit - 1)) continue;
            const std::int64_t rest = s & (unit - 1);  // s modulo the unit, in 0..unit-1
            if (2 * rest == unit) continue;
            inc = s - rest + (2 * rest > unit ? unit : 0);
            if (v > 0) {
                lo = std::int64_t{1} << (bits - 1);
                hi = std::int64_t{1} << bits;
            } else {
                lo = -(std::int64_t{1} << bits) + 1;
                hi = -(std::int64_t{1} << (bits - 1)) + 1;
            }
        }
        // Steps j = 0, 1, ... whose sum v + j * inc stays within [lo, hi).
        std::int64_t run = count - k;
        if (inc > 0) run = std::min(run, (hi - v + inc - 1) / inc);
        if (inc < 0) run = std::min(run, (v - lo) / -inc + 1);
        std::int64_t raised = c + kFixedHalf;
#pragma GCC unroll 4
        for (std::int64_t j = 0; j < run; ++j) {
            put(raised);
            raised += inc;
        }
        c = raised - kFixedHalf;
        k += run;
    }
}

// Steps a line whose endpoints lie inside `r`: both endpoints are visited, the pattern is
// rotated before each pixel, and the minor coordinate accumulates a single-precision slope
// and is rounded half away from zero.
void step_line(ScreenImage& page, const Rect& r, std::int64_t x1, std::int64_t y1, std::int64_t x2,
               std::int64_t y2, std::uint8_t value, std::uint32_t pattern) {
    const std::int64_t dx = std::llabs(x2 - x1);
    const std::int64_t dy = std::llabs(y2 - y1);
    const bool x_major = dx > dy;
    const std::int64_t count = x_major ? dx : dy;
    const std::int64_t minor1 = x_major ? y1 : x1, minor2 = x_major ? y2 : x2;
    const float slope =
        count != 0 ? static_cast<float>(minor2 - minor1) / static_cast<float>(count) : 0.0f;
    // The accumulated rounding stays below half a pixel when count * 2^bits(largest minor + 1)
    // is below 2^23: every minor coordinate then rounds to a value between the endpoints', so
    // every pixel lies inside `r` and needs no test.
    const std::int64_t largest = std::max(minor1, minor2) + 1;
    // Exact: a power-of-two scaling of a single-precision value.
    const double fixed_slope =
        static_cast<double>(slope) * static_cast<double>(std::int64_t{1} << kFixedBits);
    if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 ||
        (count << std::bit_width(static_cast<std::uint64_t>(largest))) >= (std::int64_t{1} << 23) ||
        fixed_slope != std::trunc(fixed_slope)) {
        step_line_checked(page, r, x1, y1, x2, y2, value, pattern);
        return;
    }
    const auto s = static_cast<std::int64_t>(fixed_slope);
    const std::ptrdiff_t width = page.width;
    const std::ptrdiff_t step_x = x2 < x1 ? -1 : 1, step_y = y2 < y1 ? -width : width;
    std::uint8_t* first = page.pixels + (x_major ? x1 : y1 * width);
    const bool solid = pattern == kSolidPattern;
    if (x_major) {
        if (solid && s == 0) {  // a solid row
            std::memset(page.pixels + y1 * width + std::min(x1, x2), value,
                        static_cast<std::size_t>(count + 1));
        } else if (solid) {
            step_exact<true, true>(first, step_x, width, minor1, count, s, value, pattern);
        } else {
            step_exact<false, true>(first, step_x, width, minor1, count, s, value, pattern);
        }
    } else if (solid) {
        step_exact<true, false>(first, step_y, width, minor1, count, s, value, pattern);
    } else {
        step_exact<false, false>(first, step_y, width, minor1, count, s, value, pattern);
    }
}

// A conversion for the filled box, where clamping to the view is exact anyway.
std::int64_t saturated_coordinate(const ScreenImage& page, float v, Axis axis) {
    std::int64_t out = 0;
    if (nearest_scaled(page, v, axis, out)) return out;
    return v < 0 ? std::numeric_limits<std::int64_t>::min() / 2
                 : std::numeric_limits<std::int64_t>::max() / 2;
}

void filled_box(ScreenImage& page, const Rect& r, float fx1, float fy1, float fx2, float fy2,
                std::uint32_t color) {
    std::int64_t x1 = saturated_coordinate(page, fx1, Axis::kX);
    std::int64_t y1 = saturated_coordinate(page, fy1, Axis::kY);
    std::int64_t x2 = saturated_coordinate(page, fx2, Axis::kX);
    std::int64_t y2 = saturated_coordinate(page, fy2, Axis::kY);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (r.empty() || x2 < r.left || x1 > r.right || y2 < r.top || y1 > r.bottom) return;
    x1 = std::max<std::int64_t>(x1, r.left);
    x2 = std::min<std::int64_t>(x2, r.right);
    y1 = std::max<std::int64_t>(y1, r.top);
    y2 = std::min<std::int64_t>(y2, r.bottom);
    const auto value = static_cast<std::uint8_t>(color & page.color_mask);
    for (std::int64_t y = y1; y <= y2; ++y) {
        std::memset(page.pixels + static_cast<std::size_t>(y) * page.width + x1, value,
                    static_cast<std::size_t>(x2 - x1 + 1));
    }
}

// A styled line between user coordinates. An endpoint whose pixel coordinate does not fit in
// 32 bits is not supported: such a line draws nothing.
void styled_line(ScreenImage& page, const Rect& r, float x1, float y1, float x2, float y2,
                 std::uint32_t color, std::uint32_t style) {
    std::int32_t px1, py1, px2, py2;
    if (!pixel_coordinate(page, x1, Axis::kX, px1) || !pixel_coordinate(page, y1, Axis::kY, py1) ||
        !pixel_coordinate(page, x2, Axis::kX, px2) || !pixel_coordinate(page, y2, Axis::kY, py2)) {
        return;
    }
    draw_pixel_line(page, r, px1, py1, px2, py2, color, style, true);
}

}  // namespace

Rect clip_rect(const ScreenImage& page) {
    Rect r;
    r.left = std::max(page.view_x1, 0);
    r.top = std::max(page.view_y1, 0);
    r.right = std::min(page.view_x2, static_cast<std::int32_t>(page.width) - 1);
    r.bottom = std::min(page.view_y2, static_cast<std::int32_t>(page.height) - 1);
    return r;
}

bool pixel_coordinate(const ScreenImage& page, float v, Axis axis, std::int32_t& out) {
    std::int64_t p = 0;
    if (!nearest_scaled(page, v, axis, p)) return false;
    if (p < std::numeric_limits<std::int32_t>::min() ||
        p > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    out = static_cast<std::int32_t>(p);
    return true;
}

Clip64 clip_segment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    const Rect& r) {
    Clip64 out;
    if (r.empty()) return out;
    std::int64_t nx = 0, ny = 0;
    if (!r.contains(x1, y1)) {
        if (x1 == x2 && y1 == y2) return out;
        if ((x1 < r.left && x2 < r.left) || (x1 > r.right && x2 > r.right) ||
            (y1 < r.top && y2 < r.top) || (y1 > r.bottom && y2 > r.bottom)) {
            return out;
        }
        // A zero divisor gives an infinity, which the edge tests handle.
        const double mx = static_cast<double>(x2 - x1) / static_cast<double>(std::llabs(y2 - y1));
        const double my = static_cast<double>(y2 - y1) / static_cast<double>(std::llabs(x2 - x1));
        if (!clip_endpoint(x1, y1, mx, my, r, nx, ny)) return out;
        out.style_phase = std::max(std::llabs(x1 - nx), std::llabs(y1 - ny));
        x1 = nx;
        y1 = ny;
    } else if (x1 == x2 && y1 == y2) {
        out.visible = true;
        out.x1 = out.x2 = x1;
        out.y1 = out.y2 = y1;
        return out;
    }
    if (!r.contains(x2, y2)) {
        const double mx = static_cast<double>(x1 - x2) / static_cast<double>(std::llabs(y1 - y2));
        const double my = static_cast<double>(y1 - y2) / static_cast<double>(std::llabs(x1 - x2));
        if (!clip_endpoint(x2, y2, mx, my, r, nx, ny)) return out;
        x2 = nx;
        y2 = ny;
    }
    out.visible = true;
    out.x1 = x1;
    out.y1 = y1;
    out.x2 = x2;
    out.y2 = y2;
    return out;
}

void draw_pixel_line(ScreenImage& page, const Rect& r, std::int64_t x1, std::int64_t y1,
                     std::int64_t x2, std::int64_t y2, std::uint32_t color, std::uint32_t style,
                     bool use_phase) {
    const Clip64 c = clip_segment(x1, y1, x2, y2, r);
    if (!c.visible) return;
    // Bit 15 of the style goes to the first pixel: the pattern is rotated before each test.
    std::uint32_t pattern = (style & 0xFFFFu) * 0x10001u;  // the 16 bits in both halves
    if (use_phase) pattern = std::rotl(pattern, static_cast<int>(c.style_phase & 15));
    step_line(page, r, c.x1, c.y1, c.x2, c.y2, static_cast<std::uint8_t>(color & page.color_mask),
              pattern);
}

}  // namespace draw_detail

using namespace draw_detail;

namespace {

std::int32_t saturated_pixel(const ScreenImage& page, float v, Axis axis) {
    std::int32_t out = 0;
    if (pixel_coordinate(page, v, axis, out)) return out;
    if (std::isnan(v)) return std::numeric_limits<std::int32_t>::min();
    // Decide the side from the converted value, not from v: a negative scale flips it.
    const float scaled = page.coord_mode == CoordMode::Window ? window_scaled(page, v, axis) : v;
    if (std::isnan(scaled)) return std::numeric_limits<std::int32_t>::min();
    return scaled < 0 ? std::numeric_limits<std::int32_t>::min()
                      : std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::int32_t to_pixel_x(const ScreenImage& page, float v) {
    return saturated_pixel(page, v, Axis::kX);
}
std::int32_t to_pixel_y(const ScreenImage& page, float v) {
    return saturated_pixel(page, v, Axis::kY);
}

void put_pixel(ScreenImage& page, std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (!has_pixel_bytes(page)) return;
    // Callers only pass pixels of the page; the test keeps a wrong caller inside the buffer.
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) return;
    page.pixels[static_cast<std::size_t>(y) * page.width + x] =
        static_cast<std::uint8_t>(color & page.color_mask);
}

void set_pixel_clipped(ScreenImage& page, std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (!has_pixel_bytes(page)) return;
    plot(page, clip_rect(page), x, y, static_cast<std::uint8_t>(color & page.color_mask));
}

ClippedLine clip_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) {
    const Clip64 c = clip_segment(x1, y1, x2, y2, Rect{left, top, right, bottom});
    ClippedLine out;
    out.visible = c.visible;
    out.style_phase = c.style_phase;
    if (c.visible) {
        // Visible endpoints lie inside the rectangle, so they fit in 32 bits.
        out.x1 = static_cast<std::int32_t>(c.x1);
        out.y1 = static_cast<std::int32_t>(c.y1);
        out.x2 = static_cast<std::int32_t>(c.x2);
        out.y2 = static_cast<std::int32_t>(c.y2);
    }
    return out;
}

void draw_clipped_line(ScreenImage& page, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2, std::uint32_t color) {
    if (!has_pixel_bytes(page)) return;
    draw_pixel_line(page, clip_rect(page), x1, y1, x2, y2, color, kSolidStyle, false);
}

std::int32_t draw_line(ScreenImage& page, float x1, float y1, float x2, float y2,
                       std::int32_t color, std::int32_t kind, std::int32_t style,
                       std::uint32_t passed) {
    if (!has_pixel_bytes(page)) return kIllegalFunctionCall;

    float fx = page.last_x, fy = page.last_y;
    if (passed & kLineFirstPoint) {
        fx = x1;
        fy = y1;
        if (passed & kLineFirstRelative) {
            fx += page.last_x;
            fy += page.last_y;
        }
    }
    float sx = x2, sy = y2;
    if (passed & kLineSecondRelative) {
        sx += fx;
        sy += fy;
    }
    // A point that is not a finite number (NaN, an infinity, or a relative sum that overflowed)
    // has no pixel: the call draws nothing and leaves the cursor where it was.
    if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(sx) || !std::isfinite(sy)) {
        return 0;
    }
    page.last_x = sx;
    page.last_y = sy;

    const std::uint32_t line_style =
        (passed & kLineStyle) ? static_cast<std::uint32_t>(style) & 0xFFFFu : kSolidStyle;
    const std::uint32_t line_color =
        (passed & kLineColor) ? static_cast<std::uint32_t>(color) : page.fg_color;
    if (kind != kLine && kind != kBox && kind != kFilledBox) return 0;
    page.draw_color = line_color;

    const Rect r = clip_rect(page);
    switch (kind) {
        case kLine:
            styled_line(page, r, fx, fy, sx, sy, line_color, line_style);
            break;
        case kBox:
            // Each side starts its pattern afresh.
            styled_line(page, r, fx, fy, sx, fy, line_color, line_style);
            styled_line(page, r, sx, fy, sx, sy, line_color, line_style);
            styled_line(page, r, sx, sy, fx, sy, line_color, line_style);
            styled_line(page, r, fx, sy, fx, fy, line_color, line_style);
            break;
        default:
            filled_box(page, r, fx, fy, sx, sy, line_color);
            break;
    }
    return 0;
}

}  // namespace ulm
