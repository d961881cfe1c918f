// Drawing: pixels, lines, boxes, circles, arcs, ellipses and region fill on the write page.
//
// Owns the pixel-level services (coordinate conversion, clipped pixel writes, the line clipper,
// solid lines between integer points), the fill's working storage (frontier lists, the visited
// map and the span stack) and the outlines of the last few full circles drawn, all allocated on
// first use and kept for the life of the process.
//
// Threads: program thread only. Pixels are written without a lock; frame_thread may show a
// figure half drawn (see screen/screen.h).
//
// Errors: every operation does nothing while an error is pending; a text page as the write page
// raises error 5. No coordinate, radius or colour value writes outside the pixel buffer: every
// pixel is clipped to the view rectangle (itself limited to the page), and colours are reduced by
// color_mask.
//
// Unusable numbers: a point, centre or radius that is NaN or infinite (or a relative sum that
// overflows) makes the call do nothing at all, cursor included, without an error. Finite values
// beyond what the pixel arithmetic supports (a line end whose pixel coordinate does not fit in 32
// bits, a circle whose centre or radius exceeds 2^31 pixels) draw nothing but move the cursor
// as usual. to_pixel_x/to_pixel_y saturate such values (NaN gives INT32_MIN).
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace ulm {

// ---------------------------------------------------------------------------------------------
// Points, lines and boxes (draw/line.cpp)
// ---------------------------------------------------------------------------------------------
// draw_line `passed` bits.
inline constexpr std::uint32_t kLineFirstPoint = 1;      // (x1, y1) given, else the cursor
inline constexpr std::uint32_t kLineSecondRelative = 2;  // (x2, y2) relative to the cursor
inline constexpr std::uint32_t kLineFirstRelative = 4;   // (x1, y1) relative to the cursor
inline constexpr std::uint32_t kLineColor = 8;           // color given, else fg_color
inline constexpr std::uint32_t kLineStyle = 16;          // style given, else 0xFFFF

enum LineKind : std::int32_t { kLine = 0, kBox = 1, kFilledBox = 2 };

struct ClippedLine {
    bool visible = false;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int64_t style_phase = 0;  // pixel steps cut off at the start (64 bits: up to 2^32 - 1)
};

std::int32_t to_pixel_x(float v);
std::int32_t to_pixel_y(float v);
void put_pixel(std::int32_t x, std::int32_t y, std::uint32_t color);
void set_pixel_clipped(std::int32_t x, std::int32_t y, std::uint32_t color);
ClippedLine clip_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
void draw_clipped_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::uint32_t color);
void draw_line(float x1, float y1, float x2, float y2, std::int32_t color, std::int32_t kind,
               std::int32_t style, std::uint32_t passed);

// ---------------------------------------------------------------------------------------------
// Circles, arcs and ellipses (draw/circle.cpp)
// ---------------------------------------------------------------------------------------------
inline constexpr std::uint32_t kCircleRelative = 1;
inline constexpr std::uint32_t kCircleColor = 2;
inline constexpr std::uint32_t kCircleStart = 4;
inline constexpr std::uint32_t kCircleEnd = 8;
inline constexpr std::uint32_t kCircleAspect = 16;

void draw_circle(double x, double y, double radius, std::int32_t color, double start, double end,
                 double aspect, std::uint32_t passed);

// ---------------------------------------------------------------------------------------------
// Region fill (draw/fill.cpp)
// ---------------------------------------------------------------------------------------------
inline constexpr std::uint32_t kPaintRelative = 1;
inline constexpr std::uint32_t kPaintFill = 2;
inline constexpr std::uint32_t kPaintBorder = 4;
inline constexpr std::uint32_t kPaintBackground = 8;

// `background` stands for the unsupported background-string argument: passing it (bit 8)
// raises error 5.
void paint_region(float x, float y, std::int32_t fill, std::int32_t border,
                  const RtString* background, std::uint32_t passed);

}  // namespace ulm
