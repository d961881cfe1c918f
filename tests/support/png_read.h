// Reading PNG files back in tests: the palette indices and the palette, as libpng decodes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ulm::testing {

struct IndexedPicture {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0;
    int color_type = 0;                  // PNG_COLOR_TYPE_*
    std::vector<std::uint8_t> pixels;    // one palette index per pixel, rows from the top
    std::vector<std::uint32_t> palette;  // 0xFFRRGGBB
};

// Decodes an indexed PNG; false (with `error` set) for anything else or an unreadable file.
bool read_indexed_png(const std::string& path, IndexedPicture& out, std::string& error);

}  // namespace ulm::testing
