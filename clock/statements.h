// The recurring statement shapes of the clock program (private to clock/).
#pragma once

#include "runtime/input.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

inline void locate_at(std::int32_t row, std::int32_t column) {
    locate(row, column, 0, 0, 0, kLocateRow | kLocateColumn);
}

// A prompt: its items through fit_text, then "? " printed directly, then the line input with
// one variable and a line break after the answer. The input parks the program thread itself
// when the runtime is being stopped.
template <typename... Items>
void prompt(float& answer, const Items&... items) {
    print_items(items...);
    if (!print_statement_stopped()) print_text("? ", false);
    input_single(answer);
}

template <typename... Items>
void prompt(RtString& answer, const Items&... items) {
    print_items(items...);
    if (!print_statement_stopped()) print_text("? ", false);
    input_string(answer);
}

// The answer, upper-cased, equals `expected` as a whole.
inline bool answer_is(const RtString& answer, const char* expected) {
    return str_compare(str_upper(answer), RtString(expected)) != 0;
}

}  // namespace ulm
