// Pixel-level helpers shared by the line, circle and fill code (not part of the public
// interface in draw/draw.h).
//
// Everything here works on 64-bit pixel coordinates so that a difference of two 32-bit
// coordinates (a line from -2e9 to +2e9, a radius line of a huge circle) never overflows, and on
// a clip rectangle that is the view rectangle intersected with the page, so that a view set
// beyond the page can never send a write outside the pixel buffer.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace ulm::draw_detail {

enum class Axis { kX, kY };

// A solid style repeated into all 32 bits of a pattern.
inline constexpr std::uint32_t kSolidPattern = 0xFFFFFFFFu;

struct Rect {
    std::int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive

    bool empty() const { return left > right || top > bottom; }
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// Only a page with a one-byte pixel buffer can be drawn on (not a text page).
inline bool has_pixel_bytes(const ScreenImage& page) {
    return !page.is_text && page.bytes_per_pixel == 1 && page.pixels != nullptr;
}

// The view rectangle limited to the page.
Rect clip_rect(const ScreenImage& page);

// Coordinate conversion of one axis by coord_mode, nearest with halves to even from the
// single-precision value. False when the value is not a number or the pixel coordinate does not
// fit in 32 bits; `out` is then unchanged.
bool pixel_coordinate(const ScreenImage& page, float v, Axis axis, std::int32_t& out);

// Half away from zero, for a value known to lie within +-2^62 (a conversion truncates toward
// zero). The lines' single-precision minor coordinates widen exactly, and in double precision
// their sum with one half is exact too.
inline std::int64_t round_half_away(double v) {
    return static_cast<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

struct Clip64 {
    bool visible = false;
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int64_t style_phase = 0;
};

// The line clipper on 64-bit endpoints (|coordinate| up to a few times 2^31 stays exact in the
// double-precision slopes). A visible result has both endpoints inside `r`.
Clip64 clip_segment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    const Rect& r);

// Clips and steps a line between pixel coordinates. With use_phase the style continues where
// it would have been at the clipped start; otherwise it starts afresh there.
void draw_pixel_line(ScreenImage& page, const Rect& r, std::int64_t x1, std::int64_t y1,
                     std::int64_t x2, std::int64_t y2, std::uint32_t color, std::uint32_t style,
                     bool use_phase);

inline void plot(ScreenImage& page, const Rect& r, std::int64_t x, std::int64_t y,
                 std::uint8_t value) {
    if (r.contains(x, y)) {
        page.pixels[static_cast<std::size_t>(y) * page.width + static_cast<std::size_t>(x)] = value;
    }
}

}  // namespace ulm::draw_detail
