// The drawing statements of the clock program: the drawing core of draw/draw.h applied to the
// write page, as one statement each.
//
// A figure (draw_line, draw_circle, paint_region) does nothing while an error is pending or
// while there is no page at all; otherwise it draws on rt.pages.write_page with the runtime's
// DrawState (rt.draw) and raises the error the core returns (5 for a text page, an arc angle
// beyond 2 pi, a fill's background string) with nothing changed. What each draws, the `passed`
// bits, the cursor and the treatment of unusable numbers are the core's: see draw/draw.h.
//
// The pixel services (to_pixel_x/y, put_pixel, set_pixel_clipped, draw_clipped_line) are steps
// inside a statement rather than statements: they neither look at the pending error nor raise
// one. They work on the write page and do nothing without one (to_pixel_x/y then convert as a
// plain page would) or on a text page.
//
// Threads: program thread only, like the write page and rt.draw.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace ulm {

struct Runtime;

std::int32_t to_pixel_x(Runtime& rt, float v);
std::int32_t to_pixel_y(Runtime& rt, float v);
void put_pixel(Runtime& rt, std::int32_t x, std::int32_t y, std::uint32_t color);
void set_pixel_clipped(Runtime& rt, std::int32_t x, std::int32_t y, std::uint32_t color);
void draw_clipped_line(Runtime& rt, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2, std::uint32_t color);

void draw_line(Runtime& rt, float x1, float y1, float x2, float y2, std::int32_t color,
               std::int32_t kind, std::int32_t style, std::uint32_t passed);
void draw_circle(Runtime& rt, double x, double y, double radius, std::int32_t color, double start,
                 double end, double aspect, std::uint32_t passed);
void paint_region(Runtime& rt, float x, float y, std::int32_t fill, std::int32_t border,
                  const RtString* background, std::uint32_t passed);

}  // namespace ulm
