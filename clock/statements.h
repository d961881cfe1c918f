// The recurring statement shapes of the clock program (private to clock/).
#pragma once

#include "runtime/input.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

inline void locate_at(Runtime& rt, std::int32_t row, std::int32_t column) {
    locate(rt, row, column, 0, 0, 0, kLocateRow | kLocateColumn);
}

// A prompt: its items through fit_text, then "? " printed directly, then the line input with
// one variable and a line break after the answer. The input parks the program thread itself
// when the runtime is being stopped.
template <typename... Items>
void prompt(Runtime& rt, float& answer, const Items&... items) {
    print_items(rt, items...);
    if (!print_statement_stopped(rt)) print_text(rt, "? ", false);
    input_single(rt, answer);
}

template <typename... Items>
void prompt(Runtime& rt, RtString& answer, const Items&... items) {
    print_items(rt, items...);
    if (!print_statement_stopped(rt)) print_text(rt, "? ", false);
    input_string(rt, answer);
}

// The answer, upper-cased, equals `expected` as a whole.
inline bool answer_is(Runtime& rt, const RtString& answer, const char* expected) {
    return str_compare(rt, str_upper(rt, answer), RtString(expected)) != 0;
}

}  // namespace ulm
