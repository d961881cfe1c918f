// The named text operations of the clock program: print statements, the cursor, colours, the
// mode switch, number formatting and strings, on the runtime's write page.
//
// Each is a thin wrapper around the page core in screen/screen.h: it does nothing while an
// error is pending, picks rt.pages.write_page, calls the core and raises the error the core
// returns. Code that means another page (the line editor's repaint, tests) calls the core with
// that page instead.
//
// Threads: program thread only.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace ulm {

struct Runtime;

// ---------------------------------------------------------------------------------------------
// The page and the cursor
// ---------------------------------------------------------------------------------------------
// passed: kScreenModeMode (the others are accepted and ignored). Takes the page lock while the
// display page is replaced.
void screen_mode(Runtime& rt, std::int32_t mode, std::int32_t color_switch,
                 std::int32_t active_page, std::int32_t visual_page, std::int32_t spare,
                 std::uint32_t passed);
// Page 0 in text mode 0, as at start-up (no lock: before any frame is built).
void create_text_mode_page(Runtime& rt);
// passed: kColorForeground, kColorBackground, kColorBorder.
void set_color(Runtime& rt, std::uint32_t fg, std::uint32_t bg, std::uint32_t border,
               std::uint32_t passed);
// passed: kClearMethod, kClearFill.
void clear_screen(Runtime& rt, std::int32_t method, std::uint32_t fill, std::uint32_t passed);

void print_text(Runtime& rt, const RtString& s, bool line_break);
void fit_text(Runtime& rt, const RtString& s);
RtString tab_to(Runtime& rt, std::int32_t n);
// passed: kLocateRow, kLocateColumn, kLocateCursorVisible, kLocateFirstLine, kLocateLastLine.
void locate(Runtime& rt, std::int32_t row, std::int32_t col, std::int32_t cursor_visible,
            std::int32_t first_line, std::int32_t last_line, std::uint32_t passed);
void new_line(Runtime& rt);
void draw_glyph(Runtime& rt, std::uint8_t code);

// The pause of the bell byte for the page core: the sleeper of the given runtime.
class RuntimeBell final : public BellPause {
  public:
    explicit RuntimeBell(Runtime& rt) : rt_(rt) {}
    void pause_ms(int ms) override;

  private:
    Runtime& rt_;
};

// ---------------------------------------------------------------------------------------------
// Print statements: one call per statement of the clock program.
//
//   print_line(rt, Tab{10}, "L'horloge possède les aiguilles suivantes:"_cp437);
//
// Each item goes through fit_text then print_text without a line break: a text as it is, a
// number as number_to_text plus one blank, a Tab as tab_to. print_line then ends the line with
// print_text(rt, "", true); print_items leaves the cursor after the last item. Once an error is
// pending the remaining items are skipped.
// ---------------------------------------------------------------------------------------------
struct Tab {
    std::int32_t column;
};
void print_item(Runtime& rt, const RtString& text);
void print_item(Runtime& rt, float number);
void print_item(Runtime& rt, Tab tab);
void end_print_line(Runtime& rt);
bool print_statement_stopped(
    const Runtime& rt);  // an error is pending: skip the rest of the statement

template <typename... Items>
void print_items(Runtime& rt, const Items&... items) {
    ((print_statement_stopped(rt) ? void() : print_item(rt, items)), ...);
}
template <typename... Items>
void print_line(Runtime& rt, const Items&... items) {
    print_items(rt, items...);
    if (!print_statement_stopped(rt)) end_print_line(rt);
}
// A formatted-print statement with one value: print_using into a fresh output, then
// print_text without fit_text. If an error is raised part-way, what was produced is printed
// without a line break and the error stays pending. The float variant writes exponents with "E",
// the double variant with "D".
void print_formatted(Runtime& rt, const RtString& tmpl, float x, bool line_break);
void print_formatted(Runtime& rt, const RtString& tmpl, double x, bool line_break);

// ---------------------------------------------------------------------------------------------
// Number formatting and strings (the cores in screen/screen.h say what they do)
// ---------------------------------------------------------------------------------------------
std::int32_t print_using(Runtime& rt, const RtString& tmpl, float x, std::int32_t position,
                         RtString& out);
std::int32_t print_using(Runtime& rt, const RtString& tmpl, double x, std::int32_t position,
                         RtString& out);

RtString str_concat(Runtime& rt, const RtString& a, const RtString& b);
RtString str_left(Runtime& rt, const RtString& s, std::int32_t n);
RtString str_right(Runtime& rt, const RtString& s, std::int32_t n);
RtString str_mid(Runtime& rt, const RtString& s, std::int32_t start, std::int32_t count,
                 bool count_given);
RtString str_upper(Runtime& rt, const RtString& s);
RtString str_char(Runtime& rt, std::int32_t code);
std::int32_t str_length(Runtime& rt, const RtString& s);
std::int32_t str_compare(Runtime& rt, const RtString& a,
                         const RtString& b);  // -1 equal, 0 otherwise
void str_assign(Runtime& rt, RtString& dest, const RtString& src);
long double text_to_number(Runtime& rt, const RtString& s);

}  // namespace ulm
