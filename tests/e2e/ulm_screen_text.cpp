// Reads the text of a window grab: every 8 x 16 cell of a 640 x 480 binary PPM (P6) is matched
// against the glyphs of the VGA 8 x 16 font, any non-black pixel counting as ink.
//
//   ulm_screen_text read FILE ROW [COLUMN LENGTH]
//                                 print the cells of ROW (from COLUMN, LENGTH cells; default the
//                                 whole row without its trailing blanks)
//   ulm_screen_text cells FILE ROW COLUMN TEXT [ROW COLUMN TEXT]...
//                                 exit 0 when every TEXT stands in its row from its column
//   ulm_screen_text lines FILE ROW COLUMN TEXT [ROW COLUMN TEXT]...
//                                 the same, and the rest of each row is blank
//   ulm_screen_text picture FILE PICTURE.png ROW COLUMN
//                                 exit 0 when the grab is the indexed PNG mapped through its
//                                 palette, pixel for pixel, but for the input cursor: the cell at
//                                 ROW, COLUMN inverted with colour 15, as the line input draws it
//
// Rows and columns are 1-based. Texts are code page 437 bytes written as printable ASCII with
// \xNN for any other byte and \\ for a backslash (so "d\x82marrer" is "démarrer"); the same
// form is printed, with \? for a cell that is no glyph (a line or a disk crossing it). A cell
// of ink alone reads as \xdb, the full block: that is the input cursor on a blank cell.
// On a mismatch the rows read are printed on stderr. Exit code 2 means a usage or file error.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "png_read.h"
#include "screen/screen.h"

namespace {

constexpr int kColumns = 80, kRows = 30, kCellWidth = 8, kCellHeight = 16;
constexpr int kWidth = kColumns * kCellWidth, kHeight = kRows * kCellHeight;
constexpr int kNoGlyph = -1;

using CellBits = std::array<std::uint8_t, kCellWidth * kCellHeight>;

struct Grab {
    std::vector<unsigned char> rgb;  // kWidth * kHeight * 3
};

bool read_ppm(const std::string& path, Grab& grab) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max_value = 0;
    in >> magic >> width >> height >> max_value;
    if (!in || magic != "P6" || width != kWidth || height != kHeight || max_value != 255) {
        return false;
    }
    in.get();
    grab.rgb.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    in.read(reinterpret_cast<char*>(grab.rgb.data()),
            static_cast<std::streamsize>(grab.rgb.size()));
    return static_cast<bool>(in);
}

// Bit pattern -> code. Several codes share the blank pattern (0, 32, 255): the blank reads as
// 32. For other shared patterns the lowest code wins.
const std::map<CellBits, int>& glyph_table() {
    static const std::map<CellBits, int> table = [] {
        std::map<CellBits, int> t;
        for (int code = 0; code < 256; ++code) {
            const std::uint8_t* glyph = ulm::glyph_pixels(16, static_cast<std::uint8_t>(code));
            CellBits bits;
            for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = glyph[i] ? 1 : 0;
            t.emplace(bits, code);
        }
        CellBits blank{};
        t[blank] = ' ';
        return t;
    }();
    return table;
}

int read_cell(const Grab& grab, int row, int column) {
    CellBits bits;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            const int px = (column - 1) * kCellWidth + x, py = (row - 1) * kCellHeight + y;
            const unsigned char* p = &grab.rgb[(static_cast<std::size_t>(py) * kWidth + px) * 3];
            bits[y * kCellWidth + x] = (p[0] | p[1] | p[2]) ? 1 : 0;
        }
    }
    const auto& table = glyph_table();
    const auto found = table.find(bits);
    return found == table.end() ? kNoGlyph : found->second;
}

std::string escape(int code) {
    if (code == kNoGlyph) return "\\?";
    if (code == '\\') return "\\\\";
    if (code >= 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", code);
    return text;
}

// The codes of an escaped text; false when an escape is malformed.
bool unescape(const std::string& text, std::vector<int>& codes) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            codes.push_back(static_cast<unsigned char>(text[i]));
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            codes.push_back('\\');
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x') {
            char* end = nullptr;
            const std::string hex = text.substr(i + 2, 2);
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (*end != '\0') return false;
            codes.push_back(static_cast<int>(value));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

std::string read_text(const Grab& grab, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length && c <= kColumns; ++c)
        text += escape(read_cell(grab, row, c));
    return text;
}

std::string read_row(const Grab& grab, int row) {
    int last = kColumns;
    while (last > 0 && read_cell(grab, row, last) == ' ') --last;
    return read_text(grab, row, 1, last);
}

bool valid_place(int row, int column) {
    return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
}

// `whole_row`: the cells outside the text must be blank too.
int expect(const Grab& grab, int argc, char** argv, bool whole_row) {
    if (argc % 3 != 0 || argc == 0) return 2;
    bool all_match = true;
    for (int i = 0; i < argc; i += 3) {
        const int row = std::atoi(argv[i]), column = std::atoi(argv[i + 1]);
        std::vector<int> codes;
        if (!valid_place(row, column) || !unescape(argv[i + 2], codes) ||
            column - 1 + static_cast<int>(codes.size()) > kColumns) {
            std::fprintf(stderr, "bad expectation: %s %s '%s'\n", argv[i], argv[i + 1],
                         argv[i + 2]);
            return 2;
        }
        bool match = true;
        for (int c = 1; c <= kColumns && match; ++c) {
            const int k = c - column;
            if (k >= 0 && k < static_cast<int>(codes.size())) {
                match = read_cell(grab, row, c) == codes[static_cast<std::size_t>(k)];
            } else if (whole_row) {
                match = read_cell(grab, row, c) == ' ';
            }
        }
        if (!match) {
            std::fprintf(stderr, "row %d: expected '%s' at column %d, read '%s'\n", row,
                         argv[i + 2], column, read_row(grab, row).c_str());
            all_match = false;
        }
    }
    return all_match ? 0 : 1;
}

}  // namespace

// The grab against the picture; the differing pixels are counted on stderr.
int compare_picture(const Grab& grab, const std::string& path, int cursor_row, int cursor_col) {
    ulm::testing::IndexedPicture picture;
    std::string error;
    if (!ulm::testing::read_indexed_png(path, picture, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (picture.width != kWidth || picture.height != kHeight) {
        std::fprintf(stderr, "the picture is %ux%u\n", picture.width, picture.height);
        return 1;
    }
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int index = picture.pixels[static_cast<std::size_t>(y) * kWidth + x];
            if (y / kCellHeight + 1 == cursor_row && x / kCellWidth + 1 == cursor_col) index ^= 15;
            const std::uint32_t rgb = picture.palette.at(index) & 0xFFFFFF;
            const unsigned char* p = &grab.rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const std::uint32_t got = (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
            if (got != rgb && differing++ == 0) {
                std::fprintf(stderr, "first difference at (%d, %d): %06x, expected %06x\n", x, y,
                             got, rgb);
            }
        }
    }
    if (differing != 0) std::fprintf(stderr, "%d pixels differ\n", differing);
    return differing == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s read|cells|lines|picture FILE ...\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    Grab grab;
    if (!read_ppm(argv[2], grab)) {
        std::fprintf(stderr, "cannot read a %dx%d P6 image from %s\n", kWidth, kHeight, argv[2]);
        return 2;
    }
    if (command == "read" && (argc == 4 || argc == 6)) {
        const int row = std::atoi(argv[3]);
        const int column = argc == 6 ? std::atoi(argv[4]) : 1;
        if (!valid_place(row, column)) return 2;
        const std::string text =
            argc == 6 ? read_text(grab, row, column, std::atoi(argv[5])) : read_row(grab, row);
        std::printf("%s\n", text.c_str());
        return 0;
    }
    if (command == "picture" && argc == 6) {
        const int row = std::atoi(argv[4]);
        const int column = std::atoi(argv[5]);
        if (!valid_place(row, column)) return 2;
        return compare_picture(grab, argv[3], row, column);
    }
    if (command == "cells") return expect(grab, argc - 3, argv + 3, false);
    if (command == "lines") return expect(grab, argc - 3, argv + 3, true);
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}
