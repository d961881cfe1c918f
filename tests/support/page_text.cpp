/*
 * Reads characters off an indexed page by brute force. Each 8 x 16 cell is first checked for a
 * single colour, then compared with every glyph code from 1 to 255 until one fits in two colours.
 * page_text walks cells left to right, and page_row reads a full row.
 */
#include "page_text.h"

namespace ulm::testing {

namespace {

char read_cell(const ScreenImage& page, int row, int col) {
    // Rows and columns are 1-based: cell (2, 3) starts at pixel x 16, y 16.
    const int x0 = (col - 1) * 8;
    const int y0 = (row - 1) * 16;
    const std::uint8_t* cell = page.pixels + static_cast<std::size_t>(y0) * page.width + x0;
    const std::uint8_t first = cell[0];
    bool one_colour = true;
    for (int y = 0; y < 16 && one_colour; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (cell[y * page.width + x] != first) {
                one_colour = false;
                break;
            }
        }
    }
    if (one_colour) return ' ';
    for (int code = 1; code < 256; ++code) {
        const std::uint8_t* glyph = glyph_pixels(16, static_cast<std::uint8_t>(code));
        int fg = -1, bg = -1;
        bool match = true;
        for (int y = 0; y < 16 && match; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int value = cell[y * page.width + x];
                // A glyph bit picks the colour slot: the first pixel under a set bit fixes fg, the
                // first under a clear bit fixes bg, and every later pixel must repeat its slot's
                // value.
                int& expected = glyph[y * 8 + x] ? fg : bg;
                if (expected == -1) expected = value;
                if (expected != value) {
                    match = false;
                    break;
                }
            }
        }
        // Codes are tried upward, so the lowest fitting code wins.
        if (match && fg != bg) return static_cast<char>(code);
    }
    return '\0';
}

}  // namespace

std::string page_text(const ScreenImage& page, int row, int col, int length) {
    std::string out;
    // Reading stops at column 80, so a length running past the row's end returns fewer characters.
    for (int i = 0; i < length && col + i <= 80; ++i) out += read_cell(page, row, col + i);
    return out;
}

std::string page_row(const ScreenImage& page, int row) {
    std::string text = page_text(page, row, 1, 80);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace ulm::testing
