// The line-input editor (see runtime/input.h).
#include "runtime/input.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Compares the leading significant digits (at most seven) with a seven-digit limit: <0, 0, >0
// at the first difference; 0 when they agree as far as they go.
int compare_with_limit(const RtString& digits, const char* limit) {
    for (std::size_t k = 0; k < digits.size() && k < 7; ++k) {
        if (digits[k] != limit[k]) return digits[k] < limit[k] ? -1 : 1;
    }
    return 0;
}

// "&H", "&O", "&B" followed by digits of that base: a whole unsigned 64-bit value.
bool check_prefixed(const RtString& t, int base, std::size_t max_digits, float& value) {
    const std::size_t digits = t.size() - 2;
    if (digits > max_digits) return false;
    if (base == 8 && digits == 22 && t[2] > '1') return false;  // would need more than 64 bits
    std::uint64_t v = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
        const int d = digit_value(t[i], base);
        if (d < 0) return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    value = static_cast<float>(v);
    return true;
}

bool check_decimal(const RtString& t, float& value) {
    const std::size_t n = t.size();
    std::size_t i = 0;
    if (t[0] == '-') {
        if (n == 1) return true;
        i = 1;
    }

    long int_digits = 0, frac_digits = 0, leading_frac_zeros = 0;
    long significant = 0;        // count of significant digits
    RtString first_significant;  // the first seven of them
    auto add_significant = [&](char c) {
        ++significant;
        if (first_significant.size() < 7) first_significant.push_back(c);
    };
    long exponent = 0;
    bool exponent_negative = false;

    enum class Next { RangeCheck, Fraction, Exponent } next = Next::RangeCheck;
    if (t[i] == '0') {
        if (i + 1 == n) return true;        // a lone zero: 0 without conversion
        if (t[i + 1] != '.') return false;  // no leading zeros before other digits
        ++i;
        next = Next::Fraction;
    } else {
        const std::size_t start = i;
        for (; i < n; ++i) {
            const char c = t[i];
            if (is_digit(c)) {
                ++int_digits;
                add_significant(c);
            } else if (c == '.') {
                next = Next::Fraction;
                break;
            } else if (is_exponent_letter(c)) {
                if (i == start) return false;
                next = Next::Exponent;
                break;
            } else {
                return false;
            }
        }
    }

    if (next == Next::Fraction) {
        next = Next::RangeCheck;
        const std::size_t after_point = ++i;
        bool nonzero_seen = false;
        for (; i < n; ++i) {
            const char c = t[i];
            if (is_digit(c)) {
                ++frac_digits;
                if (!nonzero_seen && c == '0') {
                    ++leading_frac_zeros;
                    if (significant > 0) add_significant(c);
                } else {
                    nonzero_seen = true;
                    add_significant(c);
                }
            } else if (is_exponent_letter(c) && i != after_point && significant > 0) {
                next = Next::Exponent;
                break;
            } else {
                return false;
            }
        }
    }

    if (next == Next::Exponent) {
        if (t[i] == 'D' || t[i] == 'd') return false;  // double-precision exponent
        ++i;
        if (i < n && (t[i] == '-' || t[i] == '+')) {
            exponent_negative = t[i] == '-';
            ++i;
        }
        if (i < n && t[i] == '0' && i + 1 < n) return false;
        for (; i < n; ++i) {
            if (!is_digit(t[i])) return false;
            // Far beyond any limit below; bounded so that a long run of digits cannot overflow.
            exponent = std::min(exponent * 10 + (t[i] - '0'), 100000L);
        }
    }

    // Range and precision of single precision.
    if (frac_digits == 1 && leading_frac_zeros == 1) frac_digits = leading_frac_zeros = 0;
    if (leading_frac_zeros > 43) return false;
    if (int_digits > 0 || frac_digits > leading_frac_zeros) {
        const long magnitude = (int_digits > 0 ? int_digits : -leading_frac_zeros) +
                               (exponent_negative ? -exponent : exponent);
        if (magnitude > 39) return false;
        if (magnitude == 39 && compare_with_limit(first_significant, "3402823") > 0) return false;
        if (frac_digits > 0) {
            const long digits =
                int_digits > 0 ? int_digits + frac_digits : frac_digits - leading_frac_zeros;
            if (digits > 8) return false;
        }
        if (magnitude < -44) return false;
        if (magnitude == -44 && compare_with_limit(first_significant, "1401298") < 0) return false;
    }

    // The text is a numeric prefix (possibly ending in "e", "e-" or "."), which strtof reads.
    const float v = std::strtof(t.c_str(), nullptr);
    // Up to seven digits are compared with the limit, so 3.4028236e38 passes and rounds to
    // infinity: refuse it like any other out-of-range number.
    if (std::isinf(v)) return false;
    value = v;
    return true;
}

// Which kind of variable a field goes into; false for a type code or target we cannot serve.
bool field_is_valid(const InputState& input, int f) {
    if (input.types[f] == kTypeSingle) {
        auto* p = std::get_if<float*>(&input.targets[f]);
        return p && *p;
    }
    if (input.types[f] == kTypeString) {
        auto* p = std::get_if<RtString*>(&input.targets[f]);
        return p && *p;
    }
    return false;
}

void reset_field(InputState& input, int f) {
    if (input.types[f] == kTypeSingle) {
        *std::get<float*>(input.targets[f]) = 0.0f;
    } else {
        std::get<RtString*>(input.targets[f])->clear();
    }
}

class LineEditor {
  public:
    LineEditor(Runtime& rt, std::int32_t count, ScreenImage& page)
        : rt_(rt), count_(count), page_(page), input_(rt.input), bell_(rt) {}

    // Steps of one input; returns false when the program is being stopped.
    bool run();
    void make_copies();

  private:
    bool check_line();
    void take_back();
    int wait_for_key();  // one-byte key, or -1 when stopping
    bool cursor_blinks() const;
    void toggle_cursor();

    Runtime& rt_;
    const std::int32_t count_;
    ScreenImage& page_;
    InputState& input_;
    RuntimeBell bell_;
    std::unique_ptr<ScreenImage> snapshot_;  // the page as the input found it
    std::unique_ptr<ScreenImage> scratch_;   // where a take-back repaints
    std::int16_t saved_col_ = 0, saved_row_ = 0;
    std::uint8_t saved_wrap_ = 0;
    RtString candidate_, accepted_, field_;
    int pending_spaces_ = 0;
    bool cursor_shown_ = false;
};

void LineEditor::make_copies() {
    try {
        snapshot_ = page_.clone();
    } catch (const std::bad_alloc&) {
        raise_error(rt_, kPageSnapshotFailure);
    }
    try {
        scratch_ = page_.clone();
    } catch (const std::bad_alloc&) {
        raise_error(rt_, kPageScratchFailure);
    }
    saved_col_ = page_.cursor_col;
    saved_row_ = page_.cursor_row;
    saved_wrap_ = page_.pending_wrap;
}

bool LineEditor::run() {
    for (;;) {
        while (!check_line()) {
            if (candidate_.empty()) break;  // cannot happen: an empty line always passes
            take_back();
        }
        accepted_ = candidate_;

        const int k = wait_for_key();
        if (k < 0) return false;
        switch (k) {
            case kKeyEnter:
                return true;
            case kKeyBackspace:
                take_back();
                break;
            case kKeyBell: {
                // The bell prints nothing; it must not use up a cursor held on the last column,
                // or the page would no longer be the snapshot plus the line.
                const std::uint8_t held = page_.pending_wrap;
                page_.pending_wrap = 0;
                print_text(page_, RtString(1, static_cast<char>(kKeyBell)), false, bell_);
                page_.pending_wrap = held;
                break;
            }
            case kKeyTab:
                pending_spaces_ = 8 - static_cast<int>(accepted_.size() % 8);
                break;
            case control::kLineFeed:
            case control::kHome:
            case control::kFormFeed:
            case control::kCursorRight:
            case control::kCursorLeft:
            case control::kCursorUp:
            case control::kCursorDown:
                break;
            default:
                accepted_.push_back(static_cast<char>(k));
                print_text(page_, RtString(1, static_cast<char>(k)), false, bell_);
                candidate_ = accepted_;
                break;
        }
    }
}

// Splits the candidate line into fields and checks (and assigns) the last one.
bool LineEditor::check_line() {
    int f = 1;
    field_.clear();
    int quote = 0;  // 0 outside quotes, 1 inside, 2 after the closing quote
    bool at_field_start = true;
    for (const char c : candidate_) {
        if (c == ',' && quote != 1) {
            quote = 0;
            if (++f > count_) return false;
            field_.clear();
            at_field_start = true;
        } else if (c == '"' && at_field_start) {
            quote = 1;
            at_field_start = false;
        } else if (c == '"' && quote == 1) {
            quote = 2;
        } else {
            if (quote == 2) return false;
            field_.push_back(c);
            at_field_start = false;
        }
    }
    if (input_.types[f] == kTypeString) {
        *std::get<RtString*>(input_.targets[f]) = field_;
        return true;
    }
    return check_single_field(field_, *std::get<float*>(input_.targets[f]));
}

// Removes the last character of the candidate line and repaints the page as the snapshot plus
// the remaining line, replaying every wrap and scroll of the typing.
void LineEditor::take_back() {
    if (candidate_.empty()) return;
    candidate_.pop_back();
    ScreenImage& scratch = *scratch_;
    std::memcpy(scratch.pixels, snapshot_->pixels, page_.pixel_bytes());
    scratch.cursor_col = saved_col_;
    scratch.cursor_row = saved_row_;
    scratch.pending_wrap = saved_wrap_;

    // The line never holds a bell (that key is not added), so nothing here pauses.
    for (const char c : candidate_) print_text(scratch, RtString(1, c), false, bell_);

    std::memcpy(page_.pixels, scratch.pixels, page_.pixel_bytes());
    page_.cursor_col = scratch.cursor_col;
    page_.cursor_row = scratch.cursor_row;
    // The held-cursor state belongs with the cursor position: a take-back across column 80
    // must leave the next character where the repaint puts it.
    page_.pending_wrap = scratch.pending_wrap;
}

bool LineEditor::cursor_blinks() const {
    return page_.font > 31 || page_.mode == 32 || page_.mode == 256;
}

// XORs the cursor cell with the foreground colour; a second call restores it. Graphics pages
// only (one byte a pixel): a character page shows no drawn cursor.
void LineEditor::toggle_cursor() {
    ScreenImage& p = page_;
    const int cell_w = p.cell_width();
    const int cell_h = p.cell_height();
    const int w = cursor_blinks() ? 1 : cell_w;
    const int x0 = (p.cursor_col - 1) * cell_w;
    const int y0 = (p.cursor_row - 1) * cell_h;
    for (int y = std::max(y0, 0); y < y0 + cell_h && y < p.height; ++y) {
        for (int x = std::max(x0, 0); x < x0 + w && x < p.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
            p.pixels[i] = static_cast<std::uint8_t>((p.pixels[i] ^ p.fg_color) & p.color_mask);
        }
    }
    cursor_shown_ = !cursor_shown_;
}

int LineEditor::wait_for_key() {
    const bool graphics = !page_.is_text;
    for (;;) {
        if (graphics) {
            if (cursor_blinks()) {
                const bool want = (run_time_ms(rt_) & 0x200) == 0;
                if (want != cursor_shown_) toggle_cursor();
            } else if (!cursor_shown_) {
                toggle_cursor();
            }
        }
        RtString key;
        if (pending_spaces_ > 0) {
            --pending_spaces_;
            key.push_back(' ');
        } else {
            rt_.sleeper->sleep_ms(10);
            key = read_key(rt_);
        }
        if (rt_.life.stop_program.load(std::memory_order_acquire)) return -1;
        if (key.size() == 1) {
            if (cursor_shown_) toggle_cursor();
            return static_cast<std::uint8_t>(key[0]);
        }
    }
}

}  // namespace

bool check_single_field(const RtString& text, float& value) {
    value = 0.0f;
    if (text.empty()) return true;
    if (text[0] == '&') {
        if (text.size() == 1) return true;
        // At most the digits of 64 bits: 16 hexadecimal, 22 octal, 64 binary.
        switch (radix_of_letter(text[1])) {
            case 16:
                return check_prefixed(text, 16, 16, value);
            case 8:
                return check_prefixed(text, 8, 22, value);
            case 2:
                return check_prefixed(text, 2, 64, value);
            default:
                break;  // not a prefixed number: the decimal test refuses the "&"
        }
    }
    return check_decimal(text, value);
}

void input_fields(Runtime& rt, std::int32_t count, bool line_break) {
    if (error_pending(rt)) return;
    ScreenImage* const page = rt.pages.write_page;
    if (!page || !page->pixels) return;
    bool valid = count >= 1 && count <= kMaxInputFields;
    for (int f = 1; valid && f <= count; ++f) valid = field_is_valid(rt.input, f);
    if (!valid) {
        raise_error(rt, kIllegalFunctionCall);
        return;
    }

    PresentState& present = rt.present;
    const AutoDisplay saved_auto_display = build_frames_continuously(present);
    ScreenImage* const saved_read_page = rt.pages.read_page;
    rt.pages.read_page = page;

    {
        LineEditor editor(rt, count, *page);
        editor.make_copies();
        const std::uint8_t saved_cursor_visible = page->cursor_visible;
        page->cursor_visible = 1;
        for (int f = 1; f <= count; ++f) reset_field(rt.input, f);

        // The prompt is on the page and no key has been taken yet: the moment a host that
        // drives the program waits for.
        PromptState& prompts = rt.prompts;
        const std::uint32_t number = prompts.begun.load(std::memory_order_relaxed) + 1;
        if (PromptWatcher* watcher = prompts.watcher.load(std::memory_order_acquire)) {
            watcher->at_prompt(*page, number);
        }
        prompts.begun.store(number, std::memory_order_release);

        // A stop request leaves everything as it is: the caller parks the program thread.
        if (!editor.run()) return;

        if (line_break) {
            RuntimeBell bell(rt);
            print_text(*page, RtString(), true, bell);
        }
        page->cursor_visible = saved_cursor_visible;
    }
    rt.pages.read_page = saved_read_page;

    if (saved_auto_display == AutoDisplay::OnRequest) {
        // Show the finished line once although the program draws on request only. Without a
        // frame_thread (or while it is shutting down) nobody would answer.
        build_last_frame(present);
        while (last_frame_pending(present) &&
               present.frame_thread_started.load(std::memory_order_acquire) &&
               !rt.life.stop_program.load(std::memory_order_acquire)) {
            sleep_ms(1);
        }
    }
}

namespace {
void input_one(Runtime& rt, TypeCode type, InputTarget target) {
    InputState& input = rt.input;
    input.types[1] = type;
    input.targets[1] = target;
    input_fields(rt, 1, true);
    input.targets[1] = std::monostate{};
    if (rt.life.stop_program.load(std::memory_order_acquire)) park_program_thread(rt);
}
}  // namespace

void input_single(Runtime& rt, float& variable) {
    input_one(rt, kTypeSingle, &variable);
}
void input_string(Runtime& rt, RtString& variable) {
    input_one(rt, kTypeString, &variable);
}

}  // namespace ulm
