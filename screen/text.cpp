// Text output: glyph cells, the text cursor, wrapping, scrolling of the print window and the
// control bytes, plus the cursor placement used by print statements (fit_text, tab_to, locate).
//
// Graphics pages get 8 x 16 (or 8 x 8, 8 x 14) glyph cells of palette indices; a character page
// (the start-up mode 0 page) gets a code byte and an attribute byte per cell, so that anything
// printed before the first mode switch lands in its cell too.
#include <cstring>

#include "screen/screen.h"

namespace ulm {

namespace {

using namespace control;

constexpr int kBellMs = 250;

std::uint8_t text_attribute(const ScreenImage& page) {
    return static_cast<std::uint8_t>(((page.bg_color & 15) << 4) | (page.fg_color & 15));
}

// The cell grid of a page: fixed while one text is printed.
struct CellGrid {
    int cw, ch, cols, rows;
};

CellGrid cell_grid(const ScreenImage& page) {
    const int cw = page.cell_width(), ch = page.cell_height();
    return {cw, ch, page.width / cw, page.height / ch};
}

// The passing of column cols: the cursor has moved beyond the last cell of the row.
bool past_last_column(const ScreenImage& page, const CellGrid& grid) {
    return (page.cursor_col - 1) * grid.cw > page.width - grid.cw;
}

// The glyph of `code` in the cell at the text cursor.
void glyph_cell(ScreenImage& page, const CellGrid& grid, std::uint8_t code) {
    if (!page.pixels) return;
    // The cursor never leaves the grid; a cell outside it is not drawn rather than overrun.
    if (page.cursor_col < 1 || page.cursor_col > grid.cols || page.cursor_row < 1 ||
        page.cursor_row > grid.rows) {
        return;
    }
    if (page.is_text) {
        std::size_t at = (static_cast<std::size_t>(page.cursor_row - 1) * page.width +
                          static_cast<std::size_t>(page.cursor_col - 1)) *
                         2;
        page.pixels[at] = code;
        page.pixels[at + 1] = text_attribute(page);
        return;
    }
    const int cw = grid.cw;
    const int ch = grid.ch;
    const int x0 = (page.cursor_col - 1) * cw;
    const int y0 = (page.cursor_row - 1) * ch;
    const std::uint8_t* glyph = glyph_pixels(page.font, code);
    const std::uint8_t fg = static_cast<std::uint8_t>(page.fg_color & page.color_mask);
    const std::uint8_t bg = static_cast<std::uint8_t>(page.bg_color & page.color_mask);
    const bool paint_fg = (page.print_mode & 1) != 0;
    const bool paint_bg = (page.print_mode & 2) != 0;
    if (cw == 8) {
        // The usual cell: eight pixels a row, merged eight at a time. Glyph bytes are 0xFF where
        // the glyph is set and 0x00 where it is clear, so they serve directly as masks.
        const std::uint64_t fg8 = 0x0101010101010101ull * fg;
        const std::uint64_t bg8 = 0x0101010101010101ull * bg;
        const std::size_t width = page.width;  // a copy: the pixel stores cannot change it
        std::uint8_t* row = page.pixels + static_cast<std::size_t>(y0) * width + x0;
        if (paint_fg && paint_bg) {
            // Both colours painted (the usual print mode): the old pixels do not matter.
            for (int r = 0; r < ch; ++r, row += width) {
                std::uint64_t set;
                std::memcpy(&set, glyph + r * 8, 8);
                const std::uint64_t value = (set & fg8) | (~set & bg8);
                std::memcpy(row, &value, 8);
            }
            return;
        }
        for (int r = 0; r < ch; ++r, row += width) {
            std::uint64_t set, old;
            std::memcpy(&set, glyph + r * 8, 8);
            std::memcpy(&old, row, 8);
            const std::uint64_t value =
                (set & (paint_fg ? fg8 : old)) | (~set & (paint_bg ? bg8 : old));
            std::memcpy(row, &value, 8);
        }
        return;
    }
    // Double-width fonts stretch each glyph column over two pixels.
    const int stretch = cw / 8 > 0 ? cw / 8 : 1;
    for (int r = 0; r < ch; ++r) {
        std::uint8_t* row = page.pixels + static_cast<std::size_t>(y0 + r) * page.width + x0;
        const std::uint8_t* glyph_row = glyph + r * 8;
        for (int k = 0; k < cw; ++k) {
            const bool set = glyph_row[(k / stretch) & 7] != 0;
            if (set) {
                if (paint_fg) row[k] = fg;
            } else if (paint_bg) {
                row[k] = bg;
            }
        }
    }
}

// Prints one byte as a glyph and advances; returns true when the line was broken after it.
bool put_byte(ScreenImage& page, const CellGrid& grid, std::uint8_t c, bool last_of_text,
              bool line_break) {
    glyph_cell(page, grid, c);
    page.cursor_col = static_cast<std::int16_t>(page.cursor_col + 1);
    if (!past_last_column(page, grid)) return false;
    if (last_of_text && !line_break) {
        page.cursor_col = static_cast<std::int16_t>(grid.cols);
        page.pending_wrap = 1;
        return false;
    }
    new_line(page);
    return true;
}

}  // namespace

void draw_glyph(ScreenImage& page, std::uint8_t code) {
    glyph_cell(page, cell_grid(page), code);
}

void new_line(ScreenImage& page) {
    page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
    page.cursor_col = 1;
    if (page.cursor_row <= page.bottom_row) return;

    // Scroll the print window up by one text row; rows outside it stay as they are.
    const int ch = page.cell_height();
    const std::size_t row_bytes = static_cast<std::size_t>(page.width) * page.bytes_per_pixel;
    const int top = page.top_row;
    const int bottom = page.bottom_row;
    if (page.pixels && top >= 1 && top <= bottom && bottom * ch <= page.height) {
        std::uint8_t* window = page.pixels + static_cast<std::size_t>(top - 1) * ch * row_bytes;
        const std::size_t moved = static_cast<std::size_t>(bottom - top) * ch * row_bytes;
        if (moved > 0) std::memmove(window, window + ch * row_bytes, moved);
        std::uint8_t* last = window + moved;
        if (page.is_text) {
            const std::uint8_t attribute = text_attribute(page);
            for (std::size_t i = 0; i + 1 < row_bytes; i += 2) {
                last[i] = 32;
                last[i + 1] = attribute;
            }
        } else {
            std::memset(last, static_cast<int>(page.bg_color & page.color_mask),
                        static_cast<std::size_t>(ch) * row_bytes);
        }
    }
    page.cursor_row = page.bottom_row;
}

void print_text(ScreenImage& page, const RtString& s, bool line_break, BellPause& bell) {
    if (page.pending_wrap != 0) {
        if (!s.empty()) {
            page.pending_wrap = 0;
            new_line(page);
        } else if (line_break) {
            page.pending_wrap = 0;  // the line break below is the one the held cursor waited for
        } else {
            return;
        }
    }

    bool wrapped = false;
    const CellGrid grid = cell_grid(page);
    const int cols = grid.cols;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(s[i]);
        const bool last = i + 1 == s.size();
        wrapped = false;
        switch (c) {
            case kCursorRight:
                if (page.cursor_row < page.bottom_row || page.cursor_col < cols) {
                    page.cursor_col = static_cast<std::int16_t>(page.cursor_col + 1);
                    if (page.cursor_col > cols) {
                        page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
                        page.cursor_col = 1;
                    }
                }
                break;
            case kCursorLeft:
                if (page.cursor_col == 1 &&
                    (page.cursor_row == page.top_row || page.cursor_row > page.bottom_row)) {
                    break;
                }
                page.cursor_col = static_cast<std::int16_t>(page.cursor_col - 1);
                if (page.cursor_col == 0) {
                    page.cursor_row = static_cast<std::int16_t>(page.cursor_row - 1);
                    page.cursor_col = static_cast<std::int16_t>(cols);
                }
                break;
            case kCursorUp:
                if (page.top_row < page.cursor_row && page.cursor_row <= page.bottom_row) {
                    page.cursor_row = static_cast<std::int16_t>(page.cursor_row - 1);
                }
                break;
            case kCursorDown:
                if (page.top_row <= page.cursor_row && page.cursor_row < page.bottom_row) {
                    page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
                }
                break;
            case kFormFeed:
                // Clearing with nothing passed cannot fail.
                (void)clear_screen(page, 0, 0, 0);
                break;
            case kHome:
                page.cursor_col = 1;
                page.cursor_row = page.top_row;
                break;
            case kTab:
                // Blanks up to and including the next column that is a multiple of 8; only the
                // final blank counts as the tab byte for the held-cursor rule.
                // At most 8 blanks, also on a grid whose width is no multiple of 8.
                for (int blanks = 1;; ++blanks) {
                    const bool final_blank = page.cursor_col % 8 == 0 || blanks == 8;
                    wrapped = put_byte(page, grid, ' ', last && final_blank, line_break);
                    if (final_blank) break;
                    wrapped = false;
                }
                break;
            case kBell:
                bell.pause_ms(kBellMs);
                break;
            case kLineFeed:
            case kCarriageReturn:
                new_line(page);
                break;
            default:
                wrapped = put_byte(page, grid, c, last, line_break);
                break;
        }
    }
    if (line_break && !wrapped) new_line(page);
}

void fit_text(ScreenImage& page, const RtString& s) {
    if (page.pending_wrap != 0 || page.cursor_col == 1) return;
    const std::int64_t cw = page.cell_width();
    const std::int64_t end = (page.cursor_col - 1) * cw + static_cast<std::int64_t>(s.size()) * cw;
    if (end > page.width) new_line(page);
}

RtString tab_to(const ScreenImage& page, std::int32_t n, std::int32_t& error) {
    error = 0;
    if (n < -32768 || n > 32767) {
        error = kOverflow;
        return RtString();
    }
    const int cols = page.text_columns();
    if (n > cols) n %= cols;
    if (n <= 0) n = 1;
    const int c = page.cursor_col;
    if (n < c) {
        RtString result(static_cast<std::size_t>(n), ' ');
        result[0] = static_cast<char>(kCarriageReturn);
        return result;
    }
    return RtString(static_cast<std::size_t>(n - c), ' ');
}

std::int32_t locate(PageStore& store, ScreenImage& page, std::int32_t row, std::int32_t col,
                    std::int32_t cursor_visible, std::int32_t first_line, std::int32_t last_line,
                    std::uint32_t passed) {
    const bool has_row = (passed & kLocateRow) != 0;
    const bool has_col = (passed & kLocateColumn) != 0;
    const bool has_visible = (passed & kLocateCursorVisible) != 0;
    const bool has_first = (passed & kLocateFirstLine) != 0;
    const bool has_last = (passed & kLocateLastLine) != 0;

    bool bad = false;
    if (has_row && (row < page.top_row || (row > page.bottom_row && row != page.text_rows()))) {
        bad = true;
    }
    if (has_col && (col < 1 || col > page.text_columns())) bad = true;
    if (has_visible && cursor_visible != 0 && cursor_visible != 1) bad = true;
    if (has_first && (first_line < 0 || first_line > 31)) bad = true;
    if (has_last && (last_line < 0 || last_line > 31)) bad = true;
    if (bad) return kIllegalFunctionCall;

    if (has_row) {
        page.cursor_row = static_cast<std::int16_t>(row);
        page.pending_wrap = 0;
    }
    if (has_col) {
        page.cursor_col = static_cast<std::int16_t>(col);
        page.pending_wrap = 0;
    }
    if (!has_row && !has_col && page.pending_wrap != 0) page.pending_wrap = 2;

    if (has_visible || has_first || has_last) {
        auto store_shape = [&](ScreenImage& target) {
            if (has_visible) target.cursor_visible = static_cast<std::uint8_t>(cursor_visible);
            if (has_first) target.cursor_first_line = static_cast<std::uint8_t>(first_line);
            if (has_last) target.cursor_last_line = static_cast<std::uint8_t>(last_line);
        };
        store_shape(page);
        if (page.image_flags & kScreenPage) {
            for (const auto& [number, handle] : store.page_table) {
                if (handle <= 0 || handle > static_cast<std::int32_t>(store.image_registry.size()))
                    continue;
                ScreenImage* other = store.image_registry[handle - 1].get();
                if (other && other != &page && (other->image_flags & kScreenPage)) {
                    store_shape(*other);
                }
            }
        }
    }
    return 0;
}

}  // namespace ulm
