/*
 * Adapts the drawing core to the runtime. Each call looks up rt.pages.write_page afresh. The three
 * figures go through draw_statement, which adds the pending-error check and turns the core's
 * non-zero return into raise_error. The pixel services pass straight through to the core.
 */
#include "runtime/graphics.h"

#include "draw/draw.h"
#include "runtime/runtime.h"

namespace ulm {

namespace {

// One figure as a statement: skipped while an error is pending or without a page, and the
// core's error raised.
template <typename Figure>
void draw_statement(Runtime& rt, Figure&& figure) {
    // Checked before the page, so a pending error stops the figure even when a page exists.
    if (error_pending(rt)) return;
    ScreenImage* page = rt.pages.write_page;
    if (page == nullptr) return;
    // The core returns 0 for success; any other value is raised as the statement's error.
    if (const std::int32_t error = figure(*page)) raise_error(rt, error);
}

}  // namespace

std::int32_t to_pixel_x(Runtime& rt, float v) {
    const ScreenImage* page = rt.pages.write_page;
    // Without a page the conversion runs against a default-constructed ScreenImage, so callers
    // still get a number.
    return page != nullptr ? to_pixel_x(*page, v) : to_pixel_x(ScreenImage{}, v);
}

std::int32_t to_pixel_y(Runtime& rt, float v) {
    const ScreenImage* page = rt.pages.write_page;
    return page != nullptr ? to_pixel_y(*page, v) : to_pixel_y(ScreenImage{}, v);
}

void put_pixel(Runtime& rt, std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (ScreenImage* page = rt.pages.write_page) put_pixel(*page, x, y, color);
}

void set_pixel_clipped(Runtime& rt, std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (ScreenImage* page = rt.pages.write_page) set_pixel_clipped(*page, x, y, color);
}

void draw_clipped_line(Runtime& rt, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2, std::uint32_t color) {
    if (ScreenImage* page = rt.pages.write_page) draw_clipped_line(*page, x1, y1, x2, y2, color);
}

void draw_line(Runtime& rt, float x1, float y1, float x2, float y2, std::int32_t color,
               std::int32_t kind, std::int32_t style, std::uint32_t passed) {
    // The lambda captures by reference; draw_statement calls it at once, before this function
    // returns, so the arguments are still alive.
    draw_statement(rt, [&](ScreenImage& page) {
        return draw_line(page, x1, y1, x2, y2, color, kind, style, passed);
    });
}

void draw_circle(Runtime& rt, double x, double y, double radius, std::int32_t color, double start,
                 double end, double aspect, std::uint32_t passed) {
    draw_statement(rt, [&](ScreenImage& page) {
        // Circle and paint take rt.draw; the line call does not pass it.
        return draw_circle(page, rt.draw, x, y, radius, color, start, end, aspect, passed);
    });
}

void paint_region(Runtime& rt, float x, float y, std::int32_t fill, std::int32_t border,
                  const RtString* background, std::uint32_t passed) {
    draw_statement(rt, [&](ScreenImage& page) {
        return paint_region(page, rt.draw, x, y, fill, border, background, passed);
    });
}

}  // namespace ulm
