// Drawing: pixels, lines, boxes, circles, arcs, ellipses and region fill on a page.
//
// Owns the drawing core: the pixel-level services (coordinate conversion, clipped pixel writes,
// the line clipper, solid lines between integer points), the figures, and DrawState, the storage
// the fill and the circle reuse from call to call. Every operation takes the page it draws on
// (and the DrawState where it needs one); none of them looks at the pending error or the page
// roles. The clock program calls their statement forms, which draw on the write page and raise
// the error returned here; those belong to the layer above (its graphics.h).
//
// Threads: the thread that owns the page and the DrawState (for the write page, the program
// thread). Pixels are written without a lock; frame_thread may show a figure half drawn (see
// screen/screen.h).
//
// Errors: draw_line, draw_circle and paint_region return the error number (0 none) and then
// have changed nothing: 5 for a page without a one-byte pixel buffer (a text page), for an arc
// angle beyond 2 pi and for the background-string argument of a fill. The pixel services do
// nothing on such a page. No coordinate, radius or colour value writes outside the pixel
// buffer: every pixel is clipped to the view rectangle (itself limited to the page), and colours
// are reduced by color_mask.
//
// Unusable numbers: a point, centre or radius that is NaN or infinite (or a relative sum that
// overflows) makes the call do nothing at all, cursor included, without an error. Finite values
// beyond what the pixel arithmetic supports (a line end whose pixel coordinate does not fit in 32
// bits, a circle whose centre or radius exceeds 2^31 pixels) draw nothing but move the cursor
// as usual. to_pixel_x/to_pixel_y saturate such values (NaN gives INT32_MIN).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "screen/screen.h"

namespace ulm {

struct DrawState;

// ---------------------------------------------------------------------------------------------
// Points, lines and boxes (draw/line.cpp)
// ---------------------------------------------------------------------------------------------
// draw_line `passed` bits.
inline constexpr std::uint32_t kLineFirstPoint = 1;      // (x1, y1) given, else the cursor
inline constexpr std::uint32_t kLineSecondRelative = 2;  // (x2, y2) relative to the cursor
inline constexpr std::uint32_t kLineFirstRelative = 4;   // (x1, y1) relative to the cursor
inline constexpr std::uint32_t kLineColor = 8;           // color given, else fg_color
inline constexpr std::uint32_t kLineStyle = 16;          // style given, else kSolidStyle

// A line style: bit 15 for the first pixel, then downwards, repeating every 16 pixels.
inline constexpr std::uint32_t kSolidStyle = 0xFFFF;

enum LineKind : std::int32_t { kLine = 0, kBox = 1, kFilledBox = 2 };

struct ClippedLine {
    bool visible = false;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int64_t style_phase = 0;  // pixel steps cut off at the start (64 bits: up to 2^32 - 1)
};

// The pixel coordinate of a user coordinate by the page's coordinate mode, nearest with halves
// to even; saturated beyond 32 bits, INT32_MIN for NaN.
std::int32_t to_pixel_x(const ScreenImage& page, float v);
std::int32_t to_pixel_y(const ScreenImage& page, float v);
// Sets a pixel of the page (callers pass pixels of the page; others are ignored).
void put_pixel(ScreenImage& page, std::int32_t x, std::int32_t y, std::uint32_t color);
// Sets a pixel if it lies in the view rectangle.
void set_pixel_clipped(ScreenImage& page, std::int32_t x, std::int32_t y, std::uint32_t color);
// The part of a line inside the inclusive rectangle; a pure function.
ClippedLine clip_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// A solid line between pixel coordinates, clipped to the view; the cursor stays.
void draw_clipped_line(ScreenImage& page, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2, std::uint32_t color);
// A line, a box or a filled box between user coordinates (see the `passed` bits). The cursor
// moves to the second point and draw_color takes the colour even when nothing is visible; an
// unknown kind moves the cursor only.
[[nodiscard]] std::int32_t draw_line(ScreenImage& page, float x1, float y1, float x2, float y2,
                                     std::int32_t color, std::int32_t kind, std::int32_t style,
                                     std::uint32_t passed);

// ---------------------------------------------------------------------------------------------
// Circles, arcs and ellipses (draw/circle.cpp)
// ---------------------------------------------------------------------------------------------
// draw_circle `passed` bits.
inline constexpr std::uint32_t kCircleRelative = 1;  // centre relative to the cursor
inline constexpr std::uint32_t kCircleColor = 2;     // color given, else fg_color
inline constexpr std::uint32_t kCircleStart = 4;     // start angle given, else 0
inline constexpr std::uint32_t kCircleEnd = 8;       // end angle given, else 2 pi
inline constexpr std::uint32_t kCircleAspect = 16;   // aspect given, else the mode's

// A circle, arc or ellipse; a negative angle also draws the radius line to that end. The cursor
// moves to the centre. Full circles use (and refresh) the outlines kept in `state`.
[[nodiscard]] std::int32_t draw_circle(ScreenImage& page, DrawState& state, double x, double y,
                                       double radius, std::int32_t color, double start, double end,
                                       double aspect, std::uint32_t passed);

// ---------------------------------------------------------------------------------------------
// Region fill (draw/fill.cpp)
// ---------------------------------------------------------------------------------------------
// paint_region `passed` bits.
inline constexpr std::uint32_t kPaintRelative = 1;    // seed relative to the cursor
inline constexpr std::uint32_t kPaintFill = 2;        // fill given, else fg_color
inline constexpr std::uint32_t kPaintBorder = 4;      // border given, else the fill colour
inline constexpr std::uint32_t kPaintBackground = 8;  // a background string: not supported

// Paints the 4-connected region of pixels other than the border colour around the seed, within
// the view. The cursor moves to the seed. `background` stands for the unsupported
// background-string argument: passing it (kPaintBackground) returns error 5.
[[nodiscard]] std::int32_t paint_region(ScreenImage& page, DrawState& state, float x, float y,
                                        std::int32_t fill, std::int32_t border,
                                        const RtString* background, std::uint32_t passed);

// ---------------------------------------------------------------------------------------------
// The drawing's working state
// ---------------------------------------------------------------------------------------------
namespace draw_detail {

// A pixel of the fill's frontier and the neighbours still worth looking at from it.
struct FrontierEntry {
    std::uint16_t x, y;
    std::uint8_t directions;
};

// One frontier list. Before a generation the next list is made large enough for every entry
// it can receive, so that appending needs no test.
class Frontier {
  public:
    void make_room(std::size_t entries) {
        if (entries <= capacity_) return;
        capacity_ = std::max(entries, 2 * capacity_);
        data_ = std::make_unique<FrontierEntry[]>(capacity_);
    }
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void append(FrontierEntry e) { data_[size_++] = e; }
    const FrontierEntry* begin() const { return data_.get(); }
    const FrontierEntry* end() const { return data_.get() + size_; }
    void swap(Frontier& other) {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }

  private:
    std::unique_ptr<FrontierEntry[]> data_;
    std::size_t capacity_ = 0, size_ = 0;
};

// A row span still to be looked at by the span fill: x1..x2 of row y, reached from row y - dy.
struct PendingSpan {
    std::int32_t x1, x2, y, dy;
};

// The span fill's stack of pending spans; grows when full.
class SpanStack {
  public:
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    PendingSpan pop() { return data_[--size_]; }
    void push(const PendingSpan& s) {
        if (size_ == capacity_) grow();
        data_[size_++] = s;
    }

  private:
    void grow();  // out of line (draw/fill.cpp): it hardly ever runs

    std::unique_ptr<PendingSpan[]> data_;
    std::size_t capacity_ = 0, size_ = 0;
};

// The offsets that a whole quarter walk of a circle plots, in order, for one pair of radii and
// one step count: all a full circle needs.
struct QuarterOutline {
    std::uint64_t rx_bits = 0, ry_bits = 0;
    std::int64_t n = -1;                    // -1: unused
    std::int64_t reach_x = 0, reach_y = 0;  // the largest |px| and |py|
    std::vector<std::array<std::int32_t, 2>> offsets;
};

inline constexpr std::size_t kKeptOutlines = 8;

}  // namespace draw_detail

// What the fill and the circle keep between calls so that redrawing a picture allocates and
// walks nothing it did before. None of it changes a pixel: the fill's lists, visited map and
// span stack are scratch space (the visited map is all zero between calls), and the kept
// outlines are a cache, a pure function of the radii and step count they are filed under. A
// fresh DrawState draws exactly the same pictures. The runtime owns one (Runtime::draw); it
// belongs to the thread that draws with it.
struct DrawState {
    // Region fill: the current and the next generation, the visited map (grown to the largest
    // page filled), the span fill's pending spans.
    draw_detail::Frontier frontier, next_frontier;
    std::vector<std::uint8_t> visited;
    draw_detail::SpanStack spans;

    // Full circles: the outlines of the last few drawn, replaced round robin from next_outline.
    // A picture redrawn over and over draws the same few circles (the clock its ring, hub and
    // disks), and drawing one again then only sets its mirror points.
    std::array<draw_detail::QuarterOutline, draw_detail::kKeptOutlines> outlines;
    std::size_t next_outline = 0;
};

}  // namespace ulm
