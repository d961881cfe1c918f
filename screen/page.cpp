// The page model: page records, the mode switch, colours and clearing.
#include <algorithm>
#include <cstring>

#include "screen/screen.h"

namespace ulm {

namespace {

// Built-in cell sizes by font number; 0 marks "no such built-in font".
int font_metric(std::uint32_t font, bool want_width) {
    // Fonts 8, 14 and 16 are 8 pixels wide and as tall as their number. Fonts 9, 15 and 17 are 16
    // wide and one less tall, so font 15 gives 16 x 14. Any other number gives 0, and callers
    // replace that with their own default.
    switch (font) {
        case 8:
        case 14:
        case 16:
            return want_width ? 8 : static_cast<int>(font);
        case 9:
        case 15:
        case 17:
            return want_width ? 16 : static_cast<int>(font - 1);
        default:
            return 0;
    }
}

// Sets up a graphics page with one byte per pixel, 16 colours and the cursor hidden. The view and
// the window cover the whole page, and the last point is the centre. For 640 x 480, bottom_row is
// 480 / 16 - 1 = 29 and the last point is (320, 240). Both buffers start zeroed, and
// restore_palette then fills the palette according to the mode.
void init_graphics_fields(ScreenImage& page, std::uint16_t mode, std::uint16_t width,
                          std::uint16_t height) {
    page.valid = 1;
    page.is_text = 0;
    page.is_console = 0;
    page.width = width;
    page.height = height;
    page.bytes_per_pixel = 1;
    page.bits_per_pixel = 4;
    page.color_mask = 15;
    page.mode = mode;
    page.fg_color = 15;
    page.bg_color = 0;
    page.draw_color = 15;
    page.font = 16;
    page.top_row = 1;
    page.bottom_row = static_cast<std::int16_t>(height / 16 - 1);
    page.cursor_col = 1;
    page.cursor_row = 1;
    page.cursor_visible = 0;
    page.cursor_first_line = 0;
    page.cursor_last_line = 0;
    // One byte per pixel, so the buffer holds exactly width * height bytes, which matches
    // pixel_bytes().
    page.owned_pixels.assign(static_cast<std::size_t>(width) * height, 0);
    page.pixels = page.owned_pixels.data();
    page.owned_palette.assign(256, 0);
    page.palette = page.owned_palette.data();
    page.image_flags = kOwnsPalette | kOwnsPixels;
    page.transparent_color = -1;
    page.alpha_disabled = 0;
    page.pending_wrap = 0;
    page.print_mode = 3;
    page.view_x1 = 0;
    page.view_y1 = 0;
    page.view_x2 = width - 1;
    page.view_y2 = height - 1;
    page.view_offset_x = 0;
    page.view_offset_y = 0;
    page.last_x = width / 2.0f;
    page.last_y = height / 2.0f;
    page.coord_mode = CoordMode::Plain;
    page.scale_x = 1.0f;
    page.scale_y = 1.0f;
    page.scale_offset_x = 0.0f;
    page.scale_offset_y = 0.0f;
    page.window_x1 = 0.0f;
    page.window_y1 = 0.0f;
    page.window_x2 = static_cast<float>(width - 1);
    page.window_y2 = static_cast<float>(height - 1);
    page.turn_angle = 0.0;
    page.turn_scale = 1.0;
    restore_palette(page);
}

// Each page's handle goes back to the registry before the table is emptied. The three page
// pointers are cleared so none of them is left pointing at a released record.
void release_all_pages(PageStore& store) {
    for (auto& [page_number, handle] : store.page_table) release_image(store, handle);
    store.page_table.clear();
    store.display_page = store.write_page = store.read_page = nullptr;
}

}  // namespace

int font_width(std::uint32_t font) {
    return font_metric(font, true);
}
int font_height(std::uint32_t font) {
    return font_metric(font, false);
}

// Each glyph is stored as one byte per pixel, eight bytes to a row: 64 bytes per glyph in the 8x8
// table and 128 in the 8x16 table. Fonts 16 and 17, and any unknown number, take the full 16-row
// glyph.
const std::uint8_t* glyph_pixels(std::uint32_t font, std::uint8_t code) {
    switch (font) {
        case 8:
        case 9:
            return font_8x8.data() + code * 64;
        case 14:
        case 15:
            return font_8x16.data() + code * 128 + 8;  // rows 1..14
        default:
            return font_8x16.data() + code * 128;
    }
}

// For the text page this is 80 * 25 * 2 = 4000 bytes.
std::size_t ScreenImage::pixel_bytes() const {
    return static_cast<std::size_t>(width) * height * bytes_per_pixel;
}

// The base fields are copied by value. The copy then gets its own pixel and palette buffers filled
// from the source, so it never shares storage with it. image_flags is reset to the two ownership
// bits, so a clone of a screen page does not carry kScreenPage.
std::unique_ptr<ScreenImage> ScreenImage::clone() const {
    auto copy = std::make_unique<ScreenImage>();
    static_cast<PageFields&>(*copy) = *this;
    if (pixels) {
        copy->owned_pixels.assign(pixels, pixels + pixel_bytes());
        copy->pixels = copy->owned_pixels.data();
    }
    if (palette) {
        copy->owned_palette.assign(palette, palette + 256);
        copy->palette = copy->owned_palette.data();
    }
    copy->image_flags = kOwnsPalette | kOwnsPixels;
    return copy;
}

// A text page is measured in character cells, so each cell counts as 1. A graphics page uses the
// font's width and falls back to 8 for an unknown font. At 640 x 480, font 8 gives 80 columns and
// 60 rows, while font 16 gives 80 x 30.
int ScreenImage::cell_width() const {
    if (is_text) return 1;
    const int w = font_width(font);
    return w > 0 ? w : 8;
}

int ScreenImage::cell_height() const {
    if (is_text) return 1;
    const int h = font_height(font);
    return h > 0 ? h : 16;
}

int ScreenImage::text_columns() const {
    return width / cell_width();
}

int ScreenImage::text_rows() const {
    return height / cell_height();
}

// Handles are 1-based and index the registry at handle - 1. The most recently freed handle is
// reused first, with its slot given a fresh record. With no free handles and three slots in use,
// the new handle is 4.
ScreenImage* new_image(PageStore& store, std::int32_t* handle_out) {
    std::int32_t handle;
    if (!store.free_handles.empty()) {
        handle = store.free_handles.back();
        store.free_handles.pop_back();
        store.image_registry[handle - 1] = std::make_unique<ScreenImage>();
    } else {
        store.image_registry.push_back(std::make_unique<ScreenImage>());
        handle = static_cast<std::int32_t>(store.image_registry.size());
    }
    if (handle_out) *handle_out = handle;
    return store.image_registry[handle - 1].get();
}

// Handles out of range, or slots that are empty or not valid, are ignored. A second release of the
// same handle therefore finds the zeroed replacement and returns early, instead of queueing the
// handle twice.
void release_image(PageStore& store, std::int32_t handle) {
    if (handle <= 0 || handle > static_cast<std::int32_t>(store.image_registry.size())) return;
    auto& slot = store.image_registry[handle - 1];
    if (!slot || !slot->valid) return;
    // A zeroed record; its buffers go with the old one.
    slot = std::make_unique<ScreenImage>();
    store.free_handles.push_back(handle);
}

// Modes 1, 2 and 9 to 11 keep their palette unchanged. Modes 13 and 256 take the whole default
// palette. Every other mode, including 0 and 12, takes only its first 16 entries.
void restore_palette(ScreenImage& page) {
    if (!page.palette) return;
    switch (page.mode) {
        case 1:
        case 2:
        case 9:
        case 10:
        case 11:
            return;
        case 13:
        case 256:
            std::copy(default_palette.begin(), default_palette.end(), page.palette);
            return;
        default:
            std::copy(default_palette.begin(), default_palette.begin() + 16, page.palette);
    }
}

// A font change resets the cursor and the scroll region. bottom_row is one less than the new row
// count, but never below 1; a 480-pixel page with font 8 has 60 rows, so bottom_row is 59.
void select_font(std::uint32_t font, ScreenImage& page) {
    page.font = font;
    page.cursor_col = 1;
    page.cursor_row = 1;
    page.top_row = 1;
    page.bottom_row = static_cast<std::int16_t>(std::max(1, page.text_rows() - 1));
}

// Each cell is two bytes, a character and an attribute, as clear_screen writes them. The page
// starts grey on black with the cursor shown and scrolls over rows 1 to 24. It becomes page 0 and
// the display, write and read page together.
void create_text_mode_page(PageStore& store) {
    release_all_pages(store);
    std::int32_t handle = 0;
    ScreenImage& page = *new_image(store, &handle);
    page.valid = 1;
    page.is_text = 1;
    page.width = 80;
    page.height = 25;
    page.bytes_per_pixel = 2;
    page.bits_per_pixel = 4;
    page.color_mask = 15;
    page.mode = 0;
    page.fg_color = 7;
    page.bg_color = 0;
    page.draw_color = 7;
    page.font = 16;
    page.top_row = 1;
    page.bottom_row = 24;
    page.cursor_col = 1;
    page.cursor_row = 1;
    page.cursor_visible = 1;
    page.owned_pixels.assign(80 * 25 * 2, 0);
    page.pixels = page.owned_pixels.data();
    page.owned_palette.assign(256, 0);
    page.palette = page.owned_palette.data();
    restore_palette(page);
    page.image_flags = kOwnsPalette | kOwnsPixels | kScreenPage;
    page.view_x2 = 79;
    page.view_y2 = 24;
    store.page_table[0] = handle;
    store.display_page = store.write_page = store.read_page = &page;
}

// Returns true only when a mode was passed, that mode is 0 or 12, and it differs from the mode of
// the page now displayed, or there is no page 0. When no mode is passed, the result is false with
// error 0.
bool screen_mode_replaces_pages(const PageStore& store, std::int32_t mode, std::uint32_t passed,
                                std::int32_t& error) {
    error = 0;
    if ((passed & kScreenModeMode) == 0) return false;
    if (mode < 0 || (mode >= 3 && mode <= 6) || mode > 13) {
        // Negative modes would select an image handle as the screen; no program here does that.
        error = kIllegalFunctionCall;
        return false;
    }
    if (mode != 12 && mode != 0) {
        // Modes 1, 2 and 7 to 11, 13 exist on the emulated card but not in this runtime.
        error = kIllegalFunctionCall;
        return false;
    }
    const bool has_page_zero = store.page_table.find(0) != store.page_table.end();
    // The mode in force: nothing changes.
    return !(has_page_zero && store.display_page &&
             store.display_page->mode == static_cast<std::uint16_t>(mode));
}

// The old column and row counts are read before the pages are released. A mode 12 page using font
// 8 measures 80 x 60, so its replacement keeps font 8. A text page measures 80 x 25 in cells and
// does not.
std::int32_t screen_mode(PageStore& store, std::int32_t mode, std::uint32_t passed) {
    std::int32_t error = 0;
    if (!screen_mode_replaces_pages(store, mode, passed, error)) return error;
    int old_columns = 0, old_rows = 0;
    if (store.display_page) {
        old_columns = store.display_page->text_columns();
        old_rows = store.display_page->text_rows();
    }
    if (mode == 0) {
        create_text_mode_page(store);
        return 0;
    }
    release_all_pages(store);
    std::int32_t handle = 0;
    ScreenImage& page = *new_image(store, &handle);
    init_graphics_fields(page, 12, 640, 480);
    // A screen of 80 x 60 text cells keeps its small font across the switch.
    if (old_columns == 80 && old_rows == 60) select_font(8, page);
    // Added after init_graphics_fields, which sets only the two ownership bits.
    page.image_flags |= kScreenPage;
    store.page_table[0] = handle;
    store.display_page = store.write_page = store.read_page = &page;
    page.turn_angle = 0.0;
    page.turn_scale = 1.0;
    return 0;
}

// Every passed value is checked before any field changes, so a refused call leaves both colours as
// they were. Only the colours whose bit is set in passed are changed.
std::int32_t set_color(ScreenImage& page, std::uint32_t fg, std::uint32_t bg, std::uint32_t border,
                       std::uint32_t passed) {
    (void)border;  // a border colour is refused whatever its value
    if (passed == 0) return 0;
    if ((passed & kColorBorder) != 0 || ((passed & kColorForeground) != 0 && fg > 15) ||
        ((passed & kColorBackground) != 0 && bg > 15)) {
        return kIllegalFunctionCall;
    }
    if (passed & kColorForeground) page.fg_color = fg;
    if (passed & kColorBackground) page.bg_color = bg;
    return 0;
}

// The fill and the method are both checked before any field changes. The cursor then returns to
// column 1 of the first scroll row.
std::int32_t clear_screen(ScreenImage& page, std::int32_t method, std::uint32_t fill,
                          std::uint32_t passed) {
    std::uint32_t value = page.bg_color;
    if (passed & kClearFill) {
        if (fill > page.color_mask) return kIllegalFunctionCall;
        value = fill;
    }
    if ((passed & kClearMethod) && (method < 0 || method > 2)) return kIllegalFunctionCall;
    const std::uint8_t byte = static_cast<std::uint8_t>(value & page.color_mask);
    page.cursor_col = 1;
    page.cursor_row = page.top_row;
    page.turn_angle = 0.0;
    page.turn_scale = 1.0;

    if (page.is_text) {
        // Character page: blank cells in the fill attribute.
        for (std::size_t i = 0; i + 1 < page.owned_pixels.size(); i += 2) {
            page.pixels[i] = 32;
            page.pixels[i + 1] = static_cast<std::uint8_t>((page.bg_color << 4) | page.fg_color);
        }
        return 0;
    }

    // Both corners are inclusive; each row covers x2 - x1 + 1 bytes starting at x1.
    auto fill_rect = [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y) {
            std::memset(page.pixels + static_cast<std::size_t>(y) * page.width + x1, byte,
                        static_cast<std::size_t>(x2 - x1 + 1));
        }
    };
    const int explicit_method = (passed & kClearMethod) ? method : -1;
    // Method 2 clears only the text rows of the scroll region. With a 16-pixel font and rows 1 to
    // 29, that is pixel rows 0 to min(464, 480) - 1 = 463.
    if (explicit_method == 2) {
        int cell_h = font_height(page.font);
        int y1 = (page.top_row - 1) * cell_h;
        int y2 = std::min<int>(page.bottom_row * cell_h, page.height) - 1;
        if (y2 >= y1) fill_rect(0, y1, page.width - 1, y2);
        return 0;
    }
    // The whole page is cleared for method 0, or for method 1 or no method when coordinates are
    // plain. In every other case only the view rectangle is cleared.
    const bool plain = page.coord_mode == CoordMode::Plain;
    const bool whole =
        explicit_method == 0 || (explicit_method == -1 && plain) || (explicit_method == 1 && plain);
    if (whole) {
        std::memset(page.pixels, byte, static_cast<std::size_t>(page.width) * page.height);
    } else {
        fill_rect(page.view_x1, page.view_y1, page.view_x2, page.view_y2);
    }
    // The last point moves to the centre of the view, measured from the view's corner; a view from
    // 0 to 639 gives 320. In Window mode this point is mapped through the scale and offset.
    float cx = static_cast<float>(page.view_x2 - page.view_x1 + 1) / 2.0f;
    float cy = static_cast<float>(page.view_y2 - page.view_y1 + 1) / 2.0f;
    if (page.coord_mode == CoordMode::Window) {
        cx = cx / page.scale_x + page.scale_offset_x;
        cy = cy / page.scale_y + page.scale_offset_y;
    }
    page.last_x = cx;
    page.last_y = cy;
    return 0;
}

}  // namespace ulm
