// The named text operations (see runtime/text.h): the pending-error guard, the write page and
// raise_error around the page core.
#include "runtime/text.h"

#include "present/present.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"

namespace ulm {

namespace {

class SleeperBell final : public BellPause {
  public:
    void pause_ms(int ms) override { rt().sleeper->sleep_ms(ms); }
};

// The write page while no error is pending, else nullptr.
ScreenImage* write_page_to_use() {
    if (error_pending()) return nullptr;
    return rt().pages.write_page;
}

void raise_if(std::int32_t error) {
    if (error != 0) raise_error(error);
}

void print_fitted(const RtString& text) {
    ScreenImage* page = write_page_to_use();
    if (!page) return;
    fit_text(*page, text);
    print_text(*page, text, false, runtime_bell());
}

template <typename Number>
void print_formatted_value(const RtString& tmpl, Number x, bool line_break) {
    ScreenImage* page = write_page_to_use();
    if (!page) return;
    RtString out;
    std::int32_t error = 0;
    // One value per statement: where a next value would go is not needed.
    (void)print_using(tmpl, x, 0, out, error);
    // What was produced before an error still reaches the page, without a line break; the
    // error then stays pending for the statement hook.
    print_text(*page, out, error == 0 && line_break, runtime_bell());
    raise_if(error);
}

template <typename Number>
std::int32_t print_using_raising(const RtString& tmpl, Number x, std::int32_t position,
                                 RtString& out) {
    if (error_pending()) return 0;
    std::int32_t error = 0;
    const std::int32_t next = print_using(tmpl, x, position, out, error);
    raise_if(error);
    return next;
}

}  // namespace

BellPause& runtime_bell() {
    static SleeperBell bell;  // stateless: it asks rt() for the sleeper on every ring
    return bell;
}

void screen_mode(std::int32_t mode, std::int32_t /*color_switch*/, std::int32_t /*active_page*/,
                 std::int32_t /*visual_page*/, std::int32_t /*spare*/, std::uint32_t passed) {
    if (error_pending()) return;
    PageStore& store = rt().pages;
    std::int32_t error = 0;
    if (!screen_mode_replaces_pages(store, mode, passed, error)) {
        raise_if(error);
        return;
    }
    acquire_page_lock();
    raise_if(screen_mode(store, mode, passed));
    page_replaced(rt().present);
    release_page_lock();
}

void create_text_mode_page() {
    create_text_mode_page(rt().pages);
}

void set_color(std::uint32_t fg, std::uint32_t bg, std::uint32_t border, std::uint32_t passed) {
    if (ScreenImage* page = write_page_to_use()) raise_if(set_color(*page, fg, bg, border, passed));
}

void clear_screen(std::int32_t method, std::uint32_t fill, std::uint32_t passed) {
    if (ScreenImage* page = write_page_to_use())
        raise_if(clear_screen(*page, method, fill, passed));
}

void print_text(const RtString& s, bool line_break) {
    if (ScreenImage* page = write_page_to_use()) print_text(*page, s, line_break, runtime_bell());
}

void fit_text(const RtString& s) {
    // No pending-error guard: a print statement checks before it fits.
    if (ScreenImage* page = rt().pages.write_page) fit_text(*page, s);
}

RtString tab_to(std::int32_t n) {
    if (error_pending()) return RtString();
    std::int32_t error = 0;
    RtString blanks;
    if (ScreenImage* page = rt().pages.write_page) {
        blanks = tab_to(*page, n, error);
    } else if (n < -32768 || n > 32767) {
        error = 6;
    }
    raise_if(error);
    return blanks;
}

void locate(std::int32_t row, std::int32_t col, std::int32_t cursor_visible,
            std::int32_t first_line, std::int32_t last_line, std::uint32_t passed) {
    if (ScreenImage* page = write_page_to_use()) {
        raise_if(
            locate(rt().pages, *page, row, col, cursor_visible, first_line, last_line, passed));
    }
}

void new_line() {
    if (ScreenImage* page = rt().pages.write_page) new_line(*page);
}

void draw_glyph(std::uint8_t code) {
    if (ScreenImage* page = rt().pages.write_page) draw_glyph(*page, code);
}

void print_item(const RtString& text) {
    print_fitted(text);
}

void print_item(float number) {
    if (error_pending()) return;
    print_fitted(number_to_text(number) + ' ');
}

void print_item(Tab tab) {
    if (error_pending()) return;
    const RtString blanks = tab_to(tab.column);
    print_fitted(blanks);
}

void end_print_line() {
    print_text(RtString(), true);
}

bool print_statement_stopped() {
    return error_pending();
}

void print_formatted(const RtString& tmpl, float x, bool line_break) {
    print_formatted_value(tmpl, x, line_break);
}

void print_formatted(const RtString& tmpl, double x, bool line_break) {
    print_formatted_value(tmpl, x, line_break);
}

std::int32_t print_using(const RtString& tmpl, float x, std::int32_t position, RtString& out) {
    return print_using_raising(tmpl, x, position, out);
}

std::int32_t print_using(const RtString& tmpl, double x, std::int32_t position, RtString& out) {
    return print_using_raising(tmpl, x, position, out);
}

RtString str_concat(const RtString& a, const RtString& b) {
    if (error_pending()) return RtString();
    return a + b;
}

RtString str_left(const RtString& s, std::int32_t n) {
    if (error_pending()) return RtString();
    return text_left(s, n);
}

RtString str_right(const RtString& s, std::int32_t n) {
    if (error_pending()) return RtString();
    return text_right(s, n);
}

RtString str_mid(const RtString& s, std::int32_t start, std::int32_t count, bool count_given) {
    if (error_pending()) return RtString();
    return text_mid(s, start, count, count_given);
}

RtString str_upper(const RtString& s) {
    if (error_pending()) return RtString();
    return text_upper(s);
}

RtString str_char(std::int32_t code) {
    if (error_pending()) return RtString();
    std::int32_t error = 0;
    RtString text = char_text(code, error);
    raise_if(error);
    return text;
}

std::int32_t str_length(const RtString& s) {
    if (error_pending()) return 0;
    return static_cast<std::int32_t>(s.size());
}

std::int32_t str_compare(const RtString& a, const RtString& b) {
    if (error_pending()) return 0;
    return a == b ? -1 : 0;
}

void str_assign(RtString& dest, const RtString& src) {
    if (error_pending()) return;
    if (&dest != &src) dest = src;
}

long double text_to_number(const RtString& s) {
    if (error_pending()) return 0;
    std::int32_t error = 0;
    const long double value = text_to_number(s, error);
    raise_if(error);
    return value;
}

}  // namespace ulm
