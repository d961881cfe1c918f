// Region fill: runs of rows when the border is the fill colour, else breadth first, one
// generation at a time, with a visited map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "draw/draw.h"
#include "draw/draw_internal.h"
#include "runtime/runtime.h"

namespace ulm {

using namespace draw_detail;

namespace {

// Direction bits of a frontier entry: the neighbours still worth looking at. The way back is
// left out, since the pixel came from there.
constexpr std::uint8_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8;
constexpr std::uint8_t kSeedMask = kLeft | kRight | kUp | kDown;

struct FrontierEntry {
    std::uint16_t x, y;
    std::uint8_t directions;
};

// One frontier list. Before a generation the next list is made large enough for every entry
// it can receive (at most three per entry of the current one, four for the seed, never more
// than the page has pixels), so that appending needs no test.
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

struct PendingSpan {
    std::int32_t x1, x2, y, dy;
};

// The span fill's stack of pending spans; grows when full (out of line: it hardly ever does).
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
    [[gnu::noinline]] void grow() {
        const std::size_t capacity = std::max<std::size_t>(4096, 2 * capacity_);
        auto data = std::make_unique<PendingSpan[]>(capacity);
        std::copy(data_.get(), data_.get() + size_, data.get());
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<PendingSpan[]> data_;
    std::size_t capacity_ = 0, size_ = 0;
};

// Kept for the life of the process (program thread only). The frontier lists start with 65536
// entries and grow only for contrived regions, bounded by the page.
struct FillStorage {
    Frontier current, next;
    std::vector<std::uint8_t> visited;  // all zero between calls
    SpanStack spans;                    // the span fill's pending spans

    FillStorage() {
        current.make_room(65536);
        next.make_room(65536);
    }
};

FillStorage& fill_storage() {
    static FillStorage storage;
    return storage;
}

// Breadth first with the visited map, one generation at a time: for a border colour other
// than the fill colour, where a painted pixel cannot be told from one still to be examined.
class RegionFill {
  public:
    RegionFill(ScreenImage& page, const Rect& view, std::uint8_t fill, std::uint8_t border,
               FillStorage& storage)
        : page_(page), view_(view), fill_(fill), border_(border), s_(storage) {}

    void run(std::int32_t sx, std::int32_t sy) {
        const std::size_t size = static_cast<std::size_t>(page_.width) * page_.height;
        if (s_.visited.size() < size) s_.visited.resize(size, 0);
        min_x_ = max_x_ = sx;
        min_y_ = max_y_ = sy;

        s_.current.clear();
        s_.current.append(
            {static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy), kSeedMask});
        const std::size_t seed = index(sx, sy);
        page_.pixels[seed] = fill_;
        s_.visited[seed] = 1;

        while (!s_.current.empty()) {
            s_.next.clear();
            s_.next.make_room(std::min(4 * s_.current.size(), size));
            for (const FrontierEntry& e : s_.current) {
                if ((e.directions & kLeft) && e.x > view_.left) visit(e.x - 1, e.y, 13);
                if ((e.directions & kRight) && e.x < view_.right) visit(e.x + 1, e.y, 14);
                if ((e.directions & kUp) && e.y > view_.top) visit(e.x, e.y - 1, 7);
                if ((e.directions & kDown) && e.y < view_.bottom) visit(e.x, e.y + 1, 11);
            }
            s_.current.swap(s_.next);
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
        s_.next.append({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), directions});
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
    FillStorage& s_;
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

void paint_region(float x, float y, std::int32_t fill, std::int32_t border,
                  const RtString* background, std::uint32_t passed) {
    if (error_pending()) return;
    ScreenImage* page_ptr = drawing_page();
    if (page_ptr == nullptr) return;
    if (passed & kPaintBackground) {
        raise_error(5);
        return;
    }
    ScreenImage& page = *page_ptr;

    float seed_x = x, seed_y = y;
    if (passed & kPaintRelative) {
        seed_x += page.last_x;
        seed_y += page.last_y;
    }
    // A seed that is not a finite number has no pixel: nothing happens and the cursor stays.
    if (!std::isfinite(seed_x) || !std::isfinite(seed_y)) return;

    const std::uint32_t fill_color =
        ((passed & kPaintFill) ? static_cast<std::uint32_t>(fill) : page.fg_color) &
        page.color_mask;
    page.draw_color = fill_color;
    page.last_x = seed_x;
    page.last_y = seed_y;

    const Rect view = clip_rect(page);
    std::int32_t sx = 0, sy = 0;
    if (!pixel_coordinate(page, seed_x, 0, sx) || !pixel_coordinate(page, seed_y, 1, sy) ||
        !view.contains(sx, sy)) {
        return;
    }
    const std::uint32_t border_color =
        (passed & kPaintBorder) ? static_cast<std::uint32_t>(border) & page.color_mask : fill_color;
    const std::uint8_t seed_value = page.pixels[static_cast<std::size_t>(sy) * page.width + sx];
    if (seed_value == border_color) return;

    if (border_color == fill_color) {
        span_fill(page, view, sx, sy, static_cast<std::uint8_t>(fill_color), fill_storage().spans);
        return;
    }
    RegionFill(page, view, static_cast<std::uint8_t>(fill_color),
               static_cast<std::uint8_t>(border_color), fill_storage())
        .run(sx, sy);
}

}  // namespace ulm
