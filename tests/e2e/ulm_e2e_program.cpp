// A small program for the end-to-end tests: it starts like ulmclock (start_runtime, the real
// window) and runs a test body on the program thread instead of the clock.
//
//   ulm_e2e_program OUTDIR
//
// The body selects mode 12 and draws a known pattern with a title row, then writes the page as
// it should look in the window to OUTDIR/page.ppm and "ready" to OUTDIR/state. Afterwards every
// key read with read_key is echoed on row 12 of the page and appended to OUTDIR/echo.txt
// (printable characters as they are, others as [c] or [0,s]); the page file follows each echo.
// Three keys do more: "e" raises error 5, so that the error dialog appears after the statement
// ("continued" goes to OUTDIR/state when the program goes on), "q" ends the program with
// end_program, and "f" (or "F") appends the first keyboard flag byte to OUTDIR/echo.txt as {XX}.
// Every file is replaced whole (written aside, then renamed), so a reader never sees half a file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"
#include "runtime/text.h"
#include "window/window.h"

namespace {

std::string out_dir;
std::string echo_text;
int echo_column = 1;

void write_file(const std::string& name, const std::string& bytes) {
    const std::string path = out_dir + "/" + name;
    {
        std::ofstream out(path + ".tmp", std::ios::binary);
        out << bytes;
    }
    std::rename((path + ".tmp").c_str(), path.c_str());
}

// The page as the window must show it: each palette index through the page's palette.
void dump_page(ulm::Runtime& rt) {
    const ulm::ScreenImage& page = *rt.pages.display_page;
    std::string ppm =
        "P6\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
    for (std::size_t i = 0; i < static_cast<std::size_t>(page.width) * page.height; ++i) {
        const std::uint32_t argb = page.palette[page.pixels[i]];
        ppm.push_back(static_cast<char>((argb >> 16) & 0xFF));
        ppm.push_back(static_cast<char>((argb >> 8) & 0xFF));
        ppm.push_back(static_cast<char>(argb & 0xFF));
    }
    write_file("page.ppm", ppm);
}

// One 8 x 16 character cell straight into the page (1-based column and row).
void put_cell(ulm::Runtime& rt, int column, int row, std::uint8_t code, std::uint8_t fg,
              std::uint8_t bg) {
    ulm::ScreenImage& page = *rt.pages.write_page;
    const std::uint8_t* glyph = ulm::glyph_pixels(16, code);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int px = (column - 1) * 8 + x, py = (row - 1) * 16 + y;
            page.pixels[py * page.width + px] = glyph[y * 8 + x] ? fg : bg;
        }
    }
}

void put_text(ulm::Runtime& rt, int column, int row, const std::string& text, std::uint8_t fg,
              std::uint8_t bg) {
    for (char c : text) {
        if (column > 80) break;
        put_cell(rt, column++, row, static_cast<std::uint8_t>(c), fg, bg);
    }
}

// Colour bars of all 16 colours, a one-pixel frame and a title: every colour and both page
// edges must arrive in the window unchanged.
void draw_pattern(ulm::Runtime& rt) {
    ulm::ScreenImage& page = *rt.pages.write_page;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            std::uint8_t c = static_cast<std::uint8_t>((x / 40 + (y / 60) * 5) & 15);
            if (y >= 176 && y < 240) c = 0;  // the echo rows stay black
            if (x == 0 || y == 0 || x == page.width - 1 || y == page.height - 1) c = 15;
            page.pixels[y * page.width + x] = c;
        }
    }
    // A checkerboard block: neighbouring pixels differ, so any scaling or filtering shows.
    for (int y = 300; y < 340; ++y) {
        for (int x = 300; x < 380; ++x) page.pixels[y * page.width + x] = ((x ^ y) & 1) ? 15 : 1;
    }
    put_text(rt, 3, 2, "ulm end-to-end test program", 14, 1);
}

std::string describe_key(const ulm::RtString& key) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(key[i]); };
    if (key.size() == 1 && byte(0) >= 32 && byte(0) < 127) return key;
    if (key.size() == 1) return "[" + std::to_string(byte(0)) + "]";
    return "[" + std::to_string(byte(0)) + "," + std::to_string(byte(1)) + "]";
}

void echo_key(ulm::Runtime& rt, const ulm::RtString& key) {
    const std::string text = describe_key(key);
    for (char c : text) {
        put_cell(rt, echo_column, 12, static_cast<std::uint8_t>(c), 10, 0);
        echo_column = echo_column % 80 + 1;
    }
    dump_page(rt);
    echo_text += text;
    write_file("echo.txt", echo_text);
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void test_body(ulm::Runtime& rt) {
    using ulm::end_of_statement;
    ulm::screen_mode(rt, 12, 0, 0, 0, 0, 1);
    end_of_statement(rt, __LINE__);
    draw_pattern(rt);
    end_of_statement(rt, __LINE__);
    dump_page(rt);
    write_file("state", "ready");
    end_of_statement(rt, __LINE__);
    for (;;) {
        const ulm::RtString key = ulm::read_key(rt);
        end_of_statement(rt, __LINE__);
        if (key.empty()) {
            sleep_ms(2);
            end_of_statement(rt, __LINE__);
            continue;
        }
        if (key == "e") {
            ulm::raise_error(rt, 5);
            end_of_statement(rt, __LINE__);
            write_file("state", "continued");
            end_of_statement(rt, __LINE__);
            continue;
        }
        if (key == "q") ulm::end_program(rt);
        if (key == "f" || key == "F") {
            // The first keyboard flag byte: Scroll Lock 0x10, Num Lock 0x20, Caps Lock 0x40.
            char flags[8];
            std::snprintf(flags, sizeof flags, "{%02X}", rt.low_memory[0x417]);
            echo_text += flags;
            write_file("echo.txt", echo_text);
            end_of_statement(rt, __LINE__);
            continue;
        }
        echo_key(rt, key);
        end_of_statement(rt, __LINE__);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    out_dir = argv[1];
    return ulm::start_runtime(argc, argv, test_body, &ulm::run_window);
}
