// Print statements: the items of one statement go through fit_text and print_text in order;
// formatted output goes to print_text directly.
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace ulm {

namespace {

void print_fitted(const RtString& text) {
    if (error_pending()) return;
    fit_text(text);
    print_text(text, false);
}

template <typename Number>
void print_formatted_value(const RtString& tmpl, Number x, bool line_break) {
    RtString out;
    std::int32_t position = 0;
    if (!error_pending()) position = print_using(tmpl, x, position, out);
    (void)position;  // one value per statement: where a next value would go is not needed
    auto& pending = rt().errors.pending_error;
    const std::int32_t error = pending.load(std::memory_order_relaxed);
    if (error != 0) {
        // What was produced before the error still reaches the page, without a line break; the
        // error then stays pending for the statement hook.
        pending.store(0, std::memory_order_relaxed);
        print_text(out, false);
        pending.store(error, std::memory_order_relaxed);
        return;
    }
    print_text(out, line_break);
}

}  // namespace

void print_item(const RtString& text) {
    print_fitted(text);
}

void print_item(float number) {
    if (error_pending()) return;
    print_fitted(number_to_text(number) + ' ');
}

void print_item(Tab tab) {
    if (error_pending()) return;
    print_fitted(tab_to(tab.column));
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

}  // namespace ulm
