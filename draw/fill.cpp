// Region fill: runs of rows when the border is the fill colour, else breadth first, one
// generation at a time, with a visited map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "draw/draw_internal.h"

namespace ulm {

namespace draw_detail {

// Out of line and kept there: pushing is hot, growing hardly ever happens.
[[gnu::noinline]] void SpanStack::grow() {
    const std::size_t capacity = std::max<std::size_t>(4096, 2 * capacity_);
    auto data = std::make_unique<PendingSpan[]>(capacity);
    std::copy(data_.get(), data_.get() + size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
}

}  // namespace draw_detail

using namespace draw_detail;

namespace {

// Direction bits of a frontier entry: the neighbours still worth looking at. The way back is
// left out, since the pixel came from there.
constexpr std::uint8_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8;
constexpr std::uint8_t kAllDirections = kLeft | kRight | kUp | kDown;  // the seed
constexpr std::uint8_t kAfterStepLeft = kAllDirections & ~kRight;
constexpr std::uint8_t kAfterStepRight = kAllDirections & ~kLeft;
constexpr std::uint8_t kAfterStepUp = kAllDirections & ~kDown;
constexpr std::uint8_t kAfterStepDown = kAllDirections & ~kUp;

// The frontier lists' first size, enough for the regions of ordinary pictures. They grow only
// for contrived regions, bounded by the page, and keep their size.
constexpr std::size_t kFirstFrontierEntries = 65536;

// Breadth first with the visited map, one generation at a time: for a border colour other
// than the fill colour, where a painted pixel cannot be told from one still to be examined.
class RegionFill {
  public:
    RegionFill(ScreenImage& page, const Rect& view, std::uint8_t fill, std::uint8_t border,
               DrawState& state)
        : page_(page), view_(view), fill_(fill), border_(border), s_(state) {}

    void run(std::int32_t sx, std::int32_t sy) {
        const std::size_t size = static_cast<std::size_t>(page_.width) * page_.height;
        if (s_.visited.size() < size) s_.visited.resize(size, 0);
        s_.frontier.make_room(kFirstFrontierEntries);
        s_.next_frontier.make_room(kFirstFrontierEntries);
        min_x_ = max_x_ = sx;
        min_y_ = max_y_ = sy;

        s_.frontier.clear();
        s_.frontier.append(
            {static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy), kAllDirections});
        const std::size_t seed = index(sx, sy);
        page_.pixels[seed] = fill_;
        s_.visited[seed] = 1;

        while (!s_.frontier.empty()) {
            // At most three entries for each of the current one, four for the seed, never more
            // than the page has pixels.
            s_.next_frontier.clear();
            s_.next_frontier.make_room(std::min(4 * s_.frontier.size(), size));
            for (const FrontierEntry& e : s_.frontier) {
                if ((e.directions & kLeft) && e.x > view_.left) {
                    visit(e.x - 1, e.y, kAfterStepLeft);
                }
                if ((e.directions & kRight) && e.x < view_.right) {
                    visit(e.x + 1, e.y, kAfterStepRight);
                }
                if ((e.directions & kUp) && e.y > view_.top) visit(e.x, e.y - 1, kAfterStepUp);
                if ((e.directions & kDown) && e.y < view_.bottom) {
                    visit(e.x, e.y + 1, kAfterStepDown);
                }
            }
            s_.frontier.swap(s_.next_frontier);
        }
        clear_visited();
    }

  private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * page_.width + static_cast<std::size_t>(x);
    }

    void visit(std::int32_t x, std::int32_t y, std::uint8_t directions) {
        const std::size_t i = index(x, y);
        if (s_.visited[i]) return;
        s_.visited[i] = 1;
        if (page_.pixels[i] == border_) return;  // stays visited, is not queued
        page_.pixels[i] = fill_;
        s_.next_frontier.append(
            {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), directions});
        min_x_ = std::min(min_x_, x);
        max_x_ = std::max(max_x_, x);
        min_y_ = std::min(min_y_, y);
        max_y_ = std::max(max_y_, y);
    }

    // Only neighbours of queued pixels were marked: clearing the box around those (one pixel
    // wider, within the view) leaves the whole map zero without touching all of it.
    void clear_visited() {
        const std::int32_t x1 = std::max(min_x_ - 1, view_.left);
        const std::int32_t x2 = std::min(max_x_ + 1, view_.right);
        const std::int32_t y1 = std::max(min_y_ - 1, view_.top);
        const std::int32_t y2 = std::min(max_y_ + 1, view_.bottom);
        for (std::int32_t y = y1; y <= y2; ++y) {
            std::memset(s_.visited.data() + index(x1, y), 0, static_cast<std::size_t>(x2 - x1 + 1));
        }
    }

    ScreenImage& page_;
    Rect view_;
    std::uint8_t fill_, border_;
    DrawState& s_;
    std::int32_t min_x_ = 0, max_x_ = 0, min_y_ = 0, max_y_ = 0;
};

// Span fill, when the border colour is the fill colour itself (the clock's disks): a painted
// pixel then stops the fill just as the border does, so no visited map is needed and whole
// runs of a row are painted at once. The painted set, the 4-connected region of pixels not of
// that colour around the seed within the view, is the same as the breadth-first fill's.
//
// Each pending span (x1..x2 of row y, reached from row y - dy) is widened to the runs that
// touch it; a run's part beyond the span is looked at again in the row it came from, the rest
// of that row is known to be done.
void span_fill(ScreenImage& page, const Rect& view, std::int32_t sx, std::int32_t sy,
               std::uint8_t colour, SpanStack& spans) {
    const std::ptrdiff_t width = page.width;
    spans.clear();
    spans.push({sx, sx, sy, 1});
    spans.push({sx, sx, sy - 1, -1});
    while (!spans.empty()) {
        const PendingSpan span = spans.pop();
        if (span.y < view.top || span.y > view.bottom) continue;
        std::uint8_t* row = page.pixels + span.y * width;
        std::int32_t x1 = span.x1;
        std::int32_t x = x1;
        if (row[x] != colour) {
            while (x > view.left && row[x - 1] != colour) --x;
            if (x < x1) spans.push({x, x1 - 1, span.y - span.dy, -span.dy});
        }
        while (x1 <= span.x2) {
            while (x1 <= view.right && row[x1] != colour) ++x1;
            if (x1 > x) {
                std::memset(row + x, colour, static_cast<std::size_t>(x1 - x));
                spans.push({x, x1 - 1, span.y + span.dy, span.dy});
                if (x1 - 1 > span.x2) {
                    spans.push({span.x2 + 1, x1 - 1, span.y - span.dy, -span.dy});
                }
            }
            ++x1;
            while (x1 < span.x2 && row[x1] == colour) ++x1;
            x = x1;
        }
    }
}

}  // namespace

std::int32_t paint_region(ScreenImage& page, DrawState& state, float x, float y, std::int32_t fill,
                          std::int32_t border, const RtString* background, std::uint32_t passed) {
    if (!has_pixel_bytes(page)) return kIllegalFunctionCall;
    // Painting with a background tile is not supported; whatever `background` holds is refused.
    if (passed & kPaintBackground) return kIllegalFunctionCall;

    float seed_x = x, seed_y = y;
    if (passed & kPaintRelative) {
        seed_x += page.last_x;
        seed_y += page.last_y;
    }
    // A seed that is not a finite number has no pixel: nothing happens and the cursor stays.
    if (!std::isfinite(seed_x) || !std::isfinite(seed_y)) return 0;

    const std::uint32_t fill_color =
        ((passed & kPaintFill) ? static_cast<std::uint32_t>(fill) : page.fg_color) &
        page.color_mask;
    page.draw_color = fill_color;
    page.last_x = seed_x;
    page.last_y = seed_y;

    const Rect view = clip_rect(page);
    std::int32_t sx = 0, sy = 0;
    if (!pixel_coordinate(page, seed_x, Axis::kX, sx) ||
        !pixel_coordinate(page, seed_y, Axis::kY, sy) || !view.contains(sx, sy)) {
        return 0;
    }
    const std::uint32_t border_color =
        (passed & kPaintBorder) ? static_cast<std::uint32_t>(border) & page.color_mask : fill_color;
    const std::uint8_t seed_value = page.pixels[static_cast<std::size_t>(sy) * page.width + sx];
    if (seed_value == border_color) return 0;

    if (border_color == fill_color) {
        span_fill(page, view, sx, sy, static_cast<std::uint8_t>(fill_color), state.spans);
    } else {
        RegionFill(page, view, static_cast<std::uint8_t>(fill_color),
                   static_cast<std::uint8_t>(border_color), state)
            .run(sx, sy);
    }
    return 0;
}

}  // namespace ulm
