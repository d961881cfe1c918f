// Sets of lit pixels, for comparing figures regardless of drawing order.
#pragma once

#include <set>
#include <utility>

#include "screen/screen.h"

namespace ulm::testing {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the page that is not 0.
inline Pixels lit(const ScreenImage& p) {
    Pixels out;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.pixels[y * p.width + x] != 0) out.insert({x, y});
        }
    }
    return out;
}

// The pixels of `all` inside the inclusive rectangle.
inline Pixels restricted(const Pixels& all, int x1, int y1, int x2, int y2) {
    Pixels out;
    for (auto [x, y] : all) {
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) out.insert({x, y});
    }
    return out;
}

}  // namespace ulm::testing
