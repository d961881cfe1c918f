// The drawing tests' fixture and pages of any size for the drawing core.
#pragma once

#include <algorithm>
#include <cstdint>

#include "screen/screen.h"
#include "test_support.h"

namespace ulm::testing {

// Mode 12 with the view and a blank page at hand.
class DrawTest : public Mode12Test {
  protected:
    void set_view(int x1, int y1, int x2, int y2) {
        page().view_x1 = x1;
        page().view_y1 = y1;
        page().view_x2 = x2;
        page().view_y2 = y2;
    }
    void clear() { std::fill(page().pixels, page().pixels + page().width * page().height, 0); }
};

// Makes `page` a blank 16-colour graphics page of the given size, its view the whole page, white
// on black: a page outside the page store, for the core to draw on.
inline void init_graphics_page(ScreenImage& page, int width, int height) {
    page.valid = 1;
    page.is_text = 0;
    page.width = static_cast<std::uint16_t>(width);
    page.height = static_cast<std::uint16_t>(height);
    page.bytes_per_pixel = 1;
    page.bits_per_pixel = 4;
    page.color_mask = 15;
    page.mode = 12;
    page.fg_color = 15;
    page.draw_color = 15;
    page.owned_pixels.assign(static_cast<std::size_t>(width) * height, 0);
    page.pixels = page.owned_pixels.data();
    page.view_x1 = page.view_y1 = 0;
    page.view_x2 = width - 1;
    page.view_y2 = height - 1;
}

}  // namespace ulm::testing
