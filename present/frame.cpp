// The building of DisplayFrames from the display page (frame_thread).
//
// The display page is read here without a lock while the program thread writes it: a frame may
// catch a drawing half-way, and the next build shows the finished state. Those lock-free reads are
// kept in the unlocked_page_read_* functions (named in tests/tsan.supp); everything else that is
// shared goes through atomics, page_lock or the frame table.
#include <algorithm>
#include <cstring>
#include <thread>

#include "present/present.h"
#include "screen/screen.h"

namespace ulm {

namespace {

void grant_page_lock(PresentState& p) {
    PageLock requested = PageLock::Requested;
    if (p.page_lock.compare_exchange_strong(requested, PageLock::Granted,
                                            std::memory_order_acq_rel)) {
        std::this_thread::yield();
    }
}

// ----- Lock-free reads of the display page -----------------------------------------------------

[[gnu::noinline]] bool unlocked_page_read_differs(const ScreenImage& page,
                                                  const std::vector<std::uint8_t>& cache) {
    return std::memcmp(page.pixels, cache.data(), cache.size()) != 0;
}

[[gnu::noinline]] void unlocked_page_read_copy(const ScreenImage& page,
                                               std::vector<std::uint8_t>& cache) {
    std::memcpy(cache.data(), page.pixels, cache.size());
}

// A character page as cells (character, attribute) followed by what else shows: the cursor
// column, row and visibility and the blink phase.
[[gnu::noinline]] void unlocked_page_read_text(const ScreenImage& page, bool blink_on,
                                               std::vector<std::uint8_t>& out) {
    const std::size_t cells = static_cast<std::size_t>(page.width) * page.height;
    out.resize(cells * 2 + 4);
    std::memcpy(out.data(), page.pixels, cells * 2);
    out[cells * 2] = static_cast<std::uint8_t>(page.cursor_col);
    out[cells * 2 + 1] = static_cast<std::uint8_t>(page.cursor_row);
    out[cells * 2 + 2] = page.cursor_visible;
    out[cells * 2 + 3] = blink_on ? 1 : 0;
}

// ----- Conversion into a frame (frame_thread's own data only) ----------------------------------

void size_frame(DisplayFrame& f, int width, int height) {
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 4;
    if (f.capacity < bytes) {
        // Only a Building frame is resized, and the window thread never reads one.
        f.pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height);
        f.capacity = static_cast<std::int32_t>(bytes);
    }
    f.width = width;
    f.height = height;
}

void convert_indexed(const PresentState& p, DisplayFrame& f) {
    const std::size_t n = p.cache_pixels.size();
    for (std::size_t i = 0; i < n; ++i) f.pixels[i] = p.cache_palette[p.cache_pixels[i]];
}

// Cells of `columns` x `rows` drawn with the page's font in their attribute's colours: low nibble
// foreground, bits 4-6 background, bit 7 blinking (shown as background in the off phase). The
// cursor is an underline in the foreground colour during the on phase.
void convert_text(const PresentState& p, const ScreenImage& page, DisplayFrame& f, int cell_w,
                  int cell_h) {
    const std::vector<std::uint8_t>& cells = p.cache_pixels;
    const int columns = page.width;
    const int rows = page.height;
    const std::size_t tail = static_cast<std::size_t>(columns) * rows * 2;
    const int cursor_col = cells[tail];
    const int cursor_row = cells[tail + 1];
    const bool cursor_visible = cells[tail + 2] != 0;
    const bool blink_on = cells[tail + 3] != 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const std::size_t cell = (static_cast<std::size_t>(row) * columns + col) * 2;
            const std::uint8_t attr = cells[cell + 1];
            const std::uint32_t bg = p.cache_palette[(attr >> 4) & 7];
            const std::uint32_t fg = (attr & 0x80) && !blink_on ? bg : p.cache_palette[attr & 15];
            const std::uint8_t* glyph = glyph_pixels(page.font, cells[cell]);
            const bool cursor_here =
                cursor_visible && blink_on && col + 1 == cursor_col && row + 1 == cursor_row;
            for (int y = 0; y < cell_h; ++y) {
                std::uint32_t* out = f.pixels.data() +
                                     static_cast<std::size_t>(row * cell_h + y) * f.width +
                                     col * cell_w;
                const bool underline = cursor_here && y >= cell_h - 2;
                for (int x = 0; x < cell_w; ++x) {
                    // Glyph rows are 8 pixels wide; wider cells repeat the last column.
                    const std::uint8_t bit = glyph[y * 8 + std::min(x, 7)];
                    out[x] = bit || underline ? fg : bg;
                }
            }
        }
    }
}

// The change test and the conversion: true when the frame was filled, false when the page is
// unchanged.
bool fill_frame(PresentState& p, const ScreenImage& page, DisplayFrame& f) {
    const int palette_size = std::min(1 << std::min<int>(page.bits_per_pixel, 8), 256);
    bool build = false;
    std::vector<std::uint8_t> text_now;
    if (page.is_text) {
        const bool blink_on = (p.frame_count.load(std::memory_order_relaxed) & 8) != 0;
        unlocked_page_read_text(page, blink_on, text_now);
        if (text_now.size() != p.cache_pixels.size()) {
            p.cache_pixels.resize(text_now.size());
            build = true;
        }
        build =
            build || p.force_rebuild.load(std::memory_order_acquire) || text_now != p.cache_pixels;
    } else {
        const std::size_t n = static_cast<std::size_t>(page.width) * page.height;
        if (n != p.cache_pixels.size()) {
            p.cache_pixels.assign(n, 0);
            build = true;
        }
        build = build || p.force_rebuild.load(std::memory_order_acquire) ||
                unlocked_page_read_differs(page, p.cache_pixels);
    }
    build =
        build || !std::equal(page.palette, page.palette + palette_size, p.cache_palette.begin());
    build = build || !p.previous_frame_valid.load(std::memory_order_acquire);
    if (!build) return false;

    const int cell_w = page.is_text ? std::max(1, font_width(page.font)) : 1;
    const int cell_h = page.is_text ? std::max(1, font_height(page.font)) : 1;
    size_frame(f, page.width * cell_w, page.height * cell_h);
    std::copy(page.palette, page.palette + palette_size, p.cache_palette.begin());
    if (page.is_text) {
        p.cache_pixels.swap(text_now);
        convert_text(p, page, f, cell_w, cell_h);
    } else {
        unlocked_page_read_copy(page, p.cache_pixels);
        convert_indexed(p, f);
    }
    return true;
}

}  // namespace

BuildResult build_frame(PresentState& p, ScreenImage* const& display_page) {
    grant_page_lock(p);
    // While the program thread holds page_lock the page may be replaced: no build.
    BuildResult result = BuildResult::PageLocked;
    if (p.page_lock.load(std::memory_order_acquire) == PageLock::Free) {
        const int chosen = p.frames.begin_build();
        if (chosen < 0) return BuildResult::NoFreeFrame;
        DisplayFrame& f = p.frames.building(chosen);
        const ScreenImage* page = display_page;
        const bool built = page != nullptr && page->pixels != nullptr && page->palette != nullptr &&
                           fill_frame(p, *page, f);
        if (built) {
            p.force_rebuild.store(false, std::memory_order_release);
            p.previous_frame_valid.store(true, std::memory_order_release);
            p.frames.publish(chosen);
            result = BuildResult::Built;
        } else {
            p.frames.drop(chosen);
            result = BuildResult::Unchanged;
        }
    }
    grant_page_lock(p);
    AutoDisplay one_more = AutoDisplay::LastFrame;
    p.auto_display.compare_exchange_strong(one_more, AutoDisplay::OnRequest,
                                           std::memory_order_acq_rel);
    return result;
}

}  // namespace ulm
