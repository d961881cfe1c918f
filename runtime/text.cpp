// The named text operations (see runtime/text.h): the pending-error guard, the write page and
// raise_error around the page core.
#include "runtime/text.h"

#include "present/present.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"

namespace ulm {

namespace {

// The write page while no error is pending, else nullptr.
ScreenImage* write_page_to_use(Runtime& rt) {
    if (error_pending(rt)) return nullptr;
    return rt.pages.write_page;
}

// Raises only a nonzero code, so a core's result can be passed straight through; zero means the
// core reported no error.
void raise_if(Runtime& rt, std::int32_t error) {
    if (error != 0) raise_error(rt, error);
}

// Used by each print item: fit_text runs before print_text on the same write page, and the text is
// printed without a line break so the next item follows on.
void print_fitted(Runtime& rt, const RtString& text) {
    ScreenImage* page = write_page_to_use(rt);
    if (!page) return;
    fit_text(*page, text);
    // A bell byte in the text pauses through this object, which sleeps on the runtime's sleeper.
    RuntimeBell bell(rt);
    print_text(*page, text, false, bell);
}

// Shared by both print_formatted overloads; the print_using overload picked by Number sets the
// exponent letter, 'E' for float and 'D' for double.
template <typename Number>
void print_formatted_value(Runtime& rt, const RtString& tmpl, Number x, bool line_break) {
    ScreenImage* page = write_page_to_use(rt);
    if (!page) return;
    RtString out;
    std::int32_t error = 0;
    // One value per statement: where a next value would go is not needed.
    (void)print_using(tmpl, x, 0, out, error);
    // What was produced before an error still reaches the page, without a line break; the
    // error then stays pending for the statement hook.
    RuntimeBell bell(rt);
    // A line break is added only when formatting succeeded and the caller asked for one.
    print_text(*page, out, error == 0 && line_break, bell);
    raise_if(rt, error);
}

// While an error is pending, returns 0 and leaves out untouched; otherwise returns the core's next
// template position and raises its error afterwards.
template <typename Number>
std::int32_t print_using_raising(Runtime& rt, const RtString& tmpl, Number x, std::int32_t position,
                                 RtString& out) {
    if (error_pending(rt)) return 0;
    std::int32_t error = 0;
    const std::int32_t next = print_using(tmpl, x, position, out, error);
    raise_if(rt, error);
    return next;
}

}  // namespace

void RuntimeBell::pause_ms(int ms) {
    rt_.sleeper->sleep_ms(ms);
}

// The page lock is taken only when the mode really replaces pages, and it covers both the
// replacement and page_replaced.
void screen_mode(Runtime& rt, std::int32_t mode, std::int32_t /*color_switch*/,
                 std::int32_t /*active_page*/, std::int32_t /*visual_page*/, std::int32_t /*spare*/,
                 std::uint32_t passed) {
    if (error_pending(rt)) return;
    PageStore& store = rt.pages;
    std::int32_t error = 0;
    // With no replacement needed, any error from the check is still raised and no lock is taken.
    if (!screen_mode_replaces_pages(store, mode, passed, error)) {
        raise_if(rt, error);
        return;
    }
    acquire_page_lock(rt);
    // The error is raised while the lock is held; the presenter is told and the lock released
    // whatever the result.
    raise_if(rt, screen_mode(store, mode, passed));
    page_replaced(rt.present);
    release_page_lock(rt);
}

void create_text_mode_page(Runtime& rt) {
    create_text_mode_page(rt.pages);
}

void set_color(Runtime& rt, std::uint32_t fg, std::uint32_t bg, std::uint32_t border,
               std::uint32_t passed) {
    if (ScreenImage* page = write_page_to_use(rt)) {
        raise_if(rt, set_color(*page, fg, bg, border, passed));
    }
}

void clear_screen(Runtime& rt, std::int32_t method, std::uint32_t fill, std::uint32_t passed) {
    if (ScreenImage* page = write_page_to_use(rt)) {
        raise_if(rt, clear_screen(*page, method, fill, passed));
    }
}

void print_text(Runtime& rt, const RtString& s, bool line_break) {
    if (ScreenImage* page = write_page_to_use(rt)) {
        RuntimeBell bell(rt);
        print_text(*page, s, line_break, bell);
    }
}

void fit_text(Runtime& rt, const RtString& s) {
    // No pending-error guard: a print statement checks before it fits.
    if (ScreenImage* page = rt.pages.write_page) fit_text(*page, s);
}

// Without a write page the column is still checked against the signed 16-bit range: n = 40000
// raises kOverflow and returns empty blanks.
RtString tab_to(Runtime& rt, std::int32_t n) {
    if (error_pending(rt)) return RtString();
    std::int32_t error = 0;
    RtString blanks;
    if (ScreenImage* page = rt.pages.write_page) {
        blanks = tab_to(*page, n, error);
    } else if (n < -32768 || n > 32767) {
        error = kOverflow;
    }
    raise_if(rt, error);
    return blanks;
}

void locate(Runtime& rt, std::int32_t row, std::int32_t col, std::int32_t cursor_visible,
            std::int32_t first_line, std::int32_t last_line, std::uint32_t passed) {
    if (ScreenImage* page = write_page_to_use(rt)) {
        raise_if(rt,
                 locate(rt.pages, *page, row, col, cursor_visible, first_line, last_line, passed));
    }
}

// No pending-error guard: callers check before starting a new line.
void new_line(Runtime& rt) {
    if (ScreenImage* page = rt.pages.write_page) new_line(*page);
}

// No pending-error guard, as with new_line.
void draw_glyph(Runtime& rt, std::uint8_t code) {
    if (ScreenImage* page = rt.pages.write_page) draw_glyph(*page, code);
}

void print_item(Runtime& rt, const RtString& text) {
    print_fitted(rt, text);
}

// A number prints as its short text plus one blank: 5.0f becomes " 5" from number_to_text, then "
// 5 ".
void print_item(Runtime& rt, float number) {
    if (error_pending(rt)) return;
    print_fitted(rt, number_to_text(number) + ' ');
}

// If tab_to raises, print_fitted sees the pending error and prints nothing.
void print_item(Runtime& rt, Tab tab) {
    if (error_pending(rt)) return;
    const RtString blanks = tab_to(rt, tab.column);
    print_fitted(rt, blanks);
}

// An empty text with a line break only ends the line; print_text's guard skips it while an error
// is pending.
void end_print_line(Runtime& rt) {
    print_text(rt, RtString(), true);
}

// print_items and print_line test this before each item and before ending the line, so a statement
// stops at its first error.
bool print_statement_stopped(const Runtime& rt) {
    return error_pending(rt);
}

void print_formatted(Runtime& rt, const RtString& tmpl, float x, bool line_break) {
    print_formatted_value(rt, tmpl, x, line_break);
}

void print_formatted(Runtime& rt, const RtString& tmpl, double x, bool line_break) {
    print_formatted_value(rt, tmpl, x, line_break);
}

std::int32_t print_using(Runtime& rt, const RtString& tmpl, float x, std::int32_t position,
                         RtString& out) {
    return print_using_raising(rt, tmpl, x, position, out);
}

std::int32_t print_using(Runtime& rt, const RtString& tmpl, double x, std::int32_t position,
                         RtString& out) {
    return print_using_raising(rt, tmpl, x, position, out);
}

// Each string operation yields an empty string, or 0, while an error is pending, so later steps of
// a failed statement raise nothing more.
RtString str_concat(Runtime& rt, const RtString& a, const RtString& b) {
    if (error_pending(rt)) return RtString();
    return a + b;
}

RtString str_left(Runtime& rt, const RtString& s, std::int32_t n) {
    if (error_pending(rt)) return RtString();
    return text_left(s, n);
}

RtString str_right(Runtime& rt, const RtString& s, std::int32_t n) {
    if (error_pending(rt)) return RtString();
    return text_right(s, n);
}

RtString str_mid(Runtime& rt, const RtString& s, std::int32_t start, std::int32_t count,
                 bool count_given) {
    if (error_pending(rt)) return RtString();
    return text_mid(s, start, count, count_given);
}

RtString str_upper(Runtime& rt, const RtString& s) {
    if (error_pending(rt)) return RtString();
    return text_upper(s);
}

// char_text reports a bad code through error; the error is raised before its text is returned.
RtString str_char(Runtime& rt, std::int32_t code) {
    if (error_pending(rt)) return RtString();
    std::int32_t error = 0;
    RtString text = char_text(code, error);
    raise_if(rt, error);
    return text;
}

std::int32_t str_length(Runtime& rt, const RtString& s) {
    if (error_pending(rt)) return 0;
    return static_cast<std::int32_t>(s.size());
}

// Returns -1 for equal and 0 otherwise, the encoding the header gives.
std::int32_t str_compare(Runtime& rt, const RtString& a, const RtString& b) {
    if (error_pending(rt)) return 0;
    return a == b ? -1 : 0;
}

void str_assign(Runtime& rt, RtString& dest, const RtString& src) {
    if (error_pending(rt)) return;
    // Copying is skipped when dest and src are the same object.
    if (&dest != &src) dest = src;
}

// Returns 0 while an error is pending; otherwise the core's value is returned even after its error
// is raised.
long double text_to_number(Runtime& rt, const RtString& s) {
    if (error_pending(rt)) return 0;
    std::int32_t error = 0;
    const long double value = text_to_number(s, error);
    raise_if(rt, error);
    return value;
}

}  // namespace ulm
