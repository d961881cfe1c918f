// The line-input editor: the runtime's answer to every question the clock asks.
//
// The caller prints its prompt (and the "? "), fills rt.input.types / rt.input.targets of its
// Runtime from index 1 and calls input_fields. The user types at the text cursor; every key that
// changes the line re-checks the whole line against the fields' types, and a character that would
// make it invalid is taken back at once by repainting the page from a snapshot taken when the input
// began. So the page always shows that snapshot plus the accepted line, and the variables
// always hold the values of the accepted line. Enter ends the input.
//
// Threads: program thread only. Keys come from the KeyBuffer (read_key); the echo goes through
// the text core's print_text on the write page, so wrapping and scrolling follow the page's
// rules. frame_thread keeps building
// frames while the user types (auto_display is Automatically during the call) and may show a
// repaint half done for one frame.
//
// Stop: when stop_program is set while input_fields waits for a key it returns at once, leaving
// the half-typed line, the input cursor and the variables as they are. The caller must then
// park: input_single / input_string do that themselves, so the clock's code stays one call per
// prompt.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "screen/screen.h"

namespace ulm {

struct Runtime;

// Type code of one field: bits 0-8 the size in bits, bit 28 unsigned, bit 29 floating point,
// bit 30 string. Only the two codes below are supported.
using TypeCode = std::uint32_t;
inline constexpr TypeCode kTypeSingle = 536870944;   // bit 29 | 32
inline constexpr TypeCode kTypeString = 1073741824;  // bit 30

// The variable one field goes into: a single-precision number or a string.
using InputTarget = std::variant<std::monostate, float*, RtString*>;

// The field tables, indexed from 1 (entry 0 is unused); the Runtime owns them as rt.input.
// Filled by the caller before each call; program thread only.
inline constexpr int kMaxInputFields = 16;
struct InputState {
    std::array<TypeCode, kMaxInputFields + 1> types{};
    std::array<InputTarget, kMaxInputFields + 1> targets{};
};

// Keys the editor reads as one byte and treats specially; the others of 7 to 31 that share a
// control byte's code (line feed, home, form feed, the cursor keys) change nothing.
inline constexpr std::uint8_t kKeyEnter = control::kCarriageReturn;
inline constexpr std::uint8_t kKeyBackspace = control::kBackspace;
inline constexpr std::uint8_t kKeyTab = control::kTab;
inline constexpr std::uint8_t kKeyBell = control::kBell;

// Edits one line into `count` fields (1 to kMaxInputFields; every field's type code must be one
// of the two above and its target of the matching kind, else error 5 and nothing changes).
// Returns after Enter (then, with line_break, the cursor is on the next line) or at once when
// stop_program is set; nothing happens while an error is pending. Failing to copy the page ends
// the process (critical errors 516 and 517).
void input_fields(Runtime& rt, std::int32_t count, bool line_break);

// The test a single-precision field's text passes on every key: prefixed whole numbers (&H, &O,
// &B), or a decimal number within the range and precision of single precision, read with strtof
// (longest numeric prefix). Sets `value` (0 when the text fails or is empty).
bool check_single_field(const RtString& text, float& value);

// One-field prompts for the clock: fill the tables, input_fields(1, true), and park the program
// thread when the input ended because the program is being stopped (so they return only after
// Enter, or at once while an error is pending).
void input_single(Runtime& rt, float& variable);
void input_string(Runtime& rt, RtString& variable);

// Told of every prompt: a host that drives the program from outside (runtime/host.h) learns
// that the program now waits for a line, and sees the page as the prompt left it, before the
// input cursor is drawn on it. Called on the program thread, inside input_fields, once per call
// that begins an input; `number` counts them from 1 (rt.prompts.begun becomes `number` after
// the call returns). It may copy from the page but must change nothing and call nothing of the
// runtime; the program waits while it runs.
class PromptWatcher {
  public:
    virtual ~PromptWatcher() = default;
    virtual void at_prompt(const ScreenImage& page, std::uint32_t number) = 0;
};

}  // namespace ulm
