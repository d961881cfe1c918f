// Number formatting: the shortest text of a number (number_to_text) and template formatting
// (print_using).
//
// Both start from the C library's decimal conversion ("% .6E", "% .255E", "%.*f"), which gives
// the digits of the exact binary value correctly rounded; nothing here converts a float to
// decimal by hand. print_using works on the 256-digit record and rounds it half away from zero
// at the last digit a field shows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "screen/screen.h"

namespace ulm {

namespace {

// ---------------------------------------------------------------------------------------------
// number_to_text
// ---------------------------------------------------------------------------------------------

// One "% .{digits-1}E" conversion taken apart: sign, the significant digits and the exponent.
struct Scientific {
    bool negative = false;
    std::string digits;  // digits[0] before the point, the rest after it
    int exponent = 0;
};

Scientific scientific(double x, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "% .*E", digits - 1, x);
    Scientific sci;
    sci.negative = buf[0] == '-';
    sci.digits.push_back(buf[1]);
    const char* e = std::strchr(buf, 'E');
    if (digits > 1) sci.digits.append(static_cast<const char*>(buf + 3), e);
    // Two or three exponent digits, whichever the library wrote.
    sci.exponent = static_cast<int>(std::strtol(e + 1, nullptr, 10));
    return sci;
}

struct ShortForm {
    int digits;         // significant digits of the conversion: 7 single, 16 double
    int max_fixed_exp;  // fixed notation up to this exponent ...
    int min_gap;        // ... and while exponent - significant digits stays at or above this
    char letter;        // exponent letter
};

constexpr ShortForm kSingleForm{7, 6, -8, 'E'};
constexpr ShortForm kDoubleForm{16, 15, -17, 'D'};

RtString non_finite_text(double x) {
    // The conversions have no digits to read here; the text names the value instead.
    if (std::isnan(x)) return " NAN";
    return std::signbit(x) ? "-INF" : " INF";
}

RtString short_text(double x, const ShortForm& form) {
    if (!std::isfinite(x)) return non_finite_text(x);
    Scientific sci = scientific(x, form.digits);
    // A 16th digit of 9 is noise of the binary value: take the 15-digit rounding instead.
    if (form.digits == 16 && sci.digits.back() == '9') sci = scientific(x, 15);

    int s = static_cast<int>(sci.digits.size());
    while (s > 0 && sci.digits[s - 1] == '0') --s;
    if (s == 0) return " 0";
    const int p = sci.exponent;

    if (p <= form.max_fixed_exp && p - s >= form.min_gap) {
        const int d = std::max(s - 1 - p, 0);
        char buf[64];
        std::snprintf(buf, sizeof buf, "% .*f", d, x);
        RtString text(buf);
        if (text.size() > 2 && text[1] == '0' && text[2] == '.') text.erase(1, 1);
        return text;
    }

    RtString text;
    text.push_back(sci.negative ? '-' : ' ');
    text.push_back(sci.digits[0]);
    if (s > 1) {
        text.push_back('.');
        text.append(sci.digits, 1, static_cast<std::size_t>(s - 1));
    }
    text.push_back(form.letter);
    text.push_back(p < 0 ? '-' : '+');
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "%02d", std::abs(p));
    text.append(exponent);
    return text;
}

// ---------------------------------------------------------------------------------------------
// print_using
// ---------------------------------------------------------------------------------------------

// The value as |x| = 0.D x 10^point, D the 256 digits of "% .255E".
struct DigitRecord {
    bool negative = false;
    std::string digits;
    int point = 0;  // digits before the decimal point: 1 for 0 and 1..9.99, 0 for .5, -1 for .05

    char digit(int i) const {
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)]
                                                             : '0';
    }
    bool is_zero() const { return digits.empty() || digits[0] == '0'; }

    // Adds one at the last of the first `shown` digits; a carry out of the first digit makes a
    // new leading digit. The digits behind the shown ones become zeros.
    void round_up(int shown) {
        if (shown <= 0) {
            digits = "1";
            ++point;
            return;
        }
        digits.resize(static_cast<std::size_t>(shown), '0');
        int i = shown - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
};

DigitRecord digit_record(double x) {
    // A whole number's exact decimal digits are those of the integer itself: the dates and times
    // of the dial take this path and skip the 256-digit conversion below.
    if (x == std::trunc(x) && std::fabs(x) < 1e18) {
        DigitRecord rec;
        rec.negative = std::signbit(x);
        char integer[24];
        const auto [end, error] = std::to_chars(integer, integer + sizeof integer,
                                                static_cast<std::uint64_t>(std::fabs(x)));
        rec.digits.assign(integer, end);
        rec.point = static_cast<int>(rec.digits.size());
        return rec;  // the digits after these are all zeros, which digit() reads as such
    }
    char buf[320];
    std::snprintf(buf, sizeof buf, "% .255E", x);
    DigitRecord rec;
    rec.negative = buf[0] == '-';
    const char* e = std::strchr(buf, 'E');
    rec.digits.push_back(buf[1]);
    rec.digits.append(static_cast<const char*>(buf + 3), e);
    const int exponent = static_cast<int>(std::strtol(e + 1, nullptr, 10));
    // len(D) + (exponent - 255)
    rec.point = static_cast<int>(rec.digits.size()) + exponent - 255;
    return rec;
}

struct Field {
    std::size_t end = 0;        // template position after the field
    int integer_positions = 0;  // "#", ",", "**" (2), "$$" (1), "**$" (2)
    int decimals = 0;           // "#" after the point
    bool has_point = false;
    bool commas = false;
    bool star_fill = false;
    bool dollar = false;
    bool leading_plus = false;
    char trailing_sign = 0;   // '+', '-' or 0
    int exponent_digits = 0;  // 0 fixed notation, else 2 ("^^^^") or 3 ("^^^^^")
};

bool starts_with(const RtString& t, std::size_t at, std::string_view word) {
    return at + word.size() <= t.size() && t.compare(at, word.size(), word) == 0;
}

std::optional<Field> numeric_field_at(const RtString& t, std::size_t p) {
    enum class State { Start, AfterPlus, Integer, Fraction, Exponent };
    State state = State::Start;
    Field f;
    bool positions = false;
    std::size_t i = p;
    while (i < t.size()) {
        const char c = t[i];
        const bool at_start = state == State::Start || state == State::AfterPlus;
        if (state == State::Start && c == '+') {
            f.leading_plus = true;
            state = State::AfterPlus;
            ++i;
            continue;
        }
        if (at_start && starts_with(t, i, "**$")) {
            f.star_fill = f.dollar = positions = true;
            f.integer_positions += 2;
            state = State::Integer;
            i += 3;
            continue;
        }
        if (at_start && starts_with(t, i, "**")) {
            f.star_fill = positions = true;
            f.integer_positions += 2;
            state = State::Integer;
            i += 2;
            continue;
        }
        if (at_start && starts_with(t, i, "$$")) {
            f.dollar = positions = true;
            f.integer_positions += 1;
            state = State::Integer;
            i += 2;
            continue;
        }
        if (c == '#' && (at_start || state == State::Integer)) {
            ++f.integer_positions;
            positions = true;
            state = State::Integer;
            ++i;
            continue;
        }
        if (c == '#' && state == State::Fraction) {
            ++f.decimals;
            positions = true;
            ++i;
            continue;
        }
        // A point right after a leading "+" starts the fraction as it would at the start.
        if (c == '.' && (at_start || state == State::Integer)) {
            f.has_point = true;
            state = State::Fraction;
            ++i;
            continue;
        }
        if (c == ',' && state == State::Integer) {
            f.commas = true;
            ++f.integer_positions;
            ++i;
            continue;
        }
        if (c == '^' && (state == State::Integer || state == State::Fraction)) {
            if (starts_with(t, i, "^^^^^")) {
                f.exponent_digits = 3;
                i += 5;
            } else if (starts_with(t, i, "^^^^")) {
                f.exponent_digits = 2;
                i += 4;
            } else {
                break;
            }
            state = State::Exponent;
            continue;
        }
        if ((c == '+' || c == '-') && positions) {
            f.trailing_sign = c;
            ++i;
        }
        break;
    }
    if (!positions) return std::nullopt;
    f.end = i;
    return f;
}

bool string_field_at(const RtString& t, std::size_t p) {
    const char c = t[p];
    if (c == '&' || c == '!') return true;
    if (c != '\\') return false;
    std::size_t j = p + 1;
    while (j < t.size() && t[j] == ' ') ++j;
    return j < t.size() && t[j] == '\\';
}

// Width of k integer digits, with a "," between groups of three when the field asks for it.
int integer_width(int k, bool commas) {
    return k + (commas && k > 0 ? (k - 1) / 3 : 0);
}

void append_integer_digits(std::string& text, const DigitRecord& rec, int k, bool commas) {
    for (int i = 0; i < k; ++i) {
        if (commas && i > 0 && (k - i) % 3 == 0) text.push_back(',');
        text.push_back(rec.digit(i));
    }
}

void append_signs_before(std::string& text, bool overflow, const Field& f, bool negative) {
    if (overflow) text.push_back('%');
    if (f.leading_plus) text.push_back(negative ? '-' : '+');
}

void append_trailing_sign(std::string& text, const Field& f, bool negative) {
    if (f.trailing_sign == '+') text.push_back(negative ? '-' : '+');
    if (f.trailing_sign == '-') text.push_back(negative ? '-' : ' ');
}

std::string format_fixed(DigitRecord rec, const Field& f) {
    const bool sign_slot = rec.negative && !f.leading_plus && f.trailing_sign == 0;
    const int m = f.decimals;
    bool rounded = false;
    for (;;) {
        int n = f.integer_positions - (sign_slot ? 1 : 0);
        int point = rec.point;
        // A zero has no integer digit in a field without integer positions.
        if (n == 0 && point == 1 && rec.digit(0) == '0') point = 0;
        const int k = std::max(point, 0);
        // The field widens for digits (or a sign) it has no room for; "%" marks it.
        const bool overflow = n < integer_width(k, f.commas);
        if (overflow) n = integer_width(k, f.commas);
        int pad = n - integer_width(k, f.commas);
        const bool leading_zero = k == 0 && pad > 0;
        if (leading_zero) --pad;
        const int zeros = std::min(m, std::max(-point, 0));
        const int shown = k + (m - zeros);

        if (!rounded) {
            // The first position not shown: a leading zero of the fraction, or a digit of D.
            const char next = -point > m ? '0' : rec.digit(shown);
            if (next >= '5') {
                rec.round_up(shown);
                rounded = true;
                continue;
            }
        }

        std::string text;
        append_signs_before(text, overflow, f, rec.negative);
        text.append(static_cast<std::size_t>(pad), f.star_fill ? '*' : ' ');
        if (sign_slot) text.push_back('-');
        if (f.dollar) text.push_back('$');
        if (leading_zero) text.push_back('0');
        append_integer_digits(text, rec, k, f.commas);
        if (f.has_point) text.push_back('.');
        text.append(static_cast<std::size_t>(zeros), '0');
        for (int i = k; i < shown; ++i) text.push_back(rec.digit(i));
        append_trailing_sign(text, f, rec.negative);
        return text;
    }
}

// Exponential fields: without a leading or trailing sign the first integer position holds the
// sign (a blank, "*" with star fill, or "-"); the other positions hold the digits, the first of
// them non-zero unless the value is zero.
std::string format_exponential(DigitRecord rec, const Field& f, char letter) {
    const bool sign_slot = !f.leading_plus && f.trailing_sign == 0;
    const int n = f.integer_positions;
    int before = std::max(n - (sign_slot ? 1 : 0), 0);
    bool overflow = sign_slot && n == 0 && rec.negative;  // no room for the "-"
    if (before + f.decimals == 0) {
        before = 1;  // at least one digit is shown
        overflow = true;
    }
    const int shown = before + f.decimals;
    if (rec.digit(shown) >= '5') rec.round_up(shown);
    const int exponent = rec.is_zero() ? 0 : rec.point - before;

    // At least the requested number of digits; more only with the overflow mark.
    std::string exponent_text = std::to_string(std::abs(exponent));
    if (static_cast<int>(exponent_text.size()) > f.exponent_digits) {
        overflow = true;
    } else {
        exponent_text.insert(0, f.exponent_digits - exponent_text.size(), '0');
    }

    std::string text;
    append_signs_before(text, overflow, f, rec.negative);
    if (sign_slot) {
        if (rec.negative) {
            text.push_back('-');
        } else if (n > 0) {
            text.push_back(f.star_fill ? '*' : ' ');
        }
    }
    if (f.dollar) text.push_back('$');
    for (int i = 0; i < before; ++i) text.push_back(rec.digit(i));
    if (f.has_point) text.push_back('.');
    for (int i = before; i < shown; ++i) text.push_back(rec.digit(i));
    text.push_back(letter);
    text.push_back(exponent < 0 ? '-' : '+');
    text.append(exponent_text);
    append_trailing_sign(text, f, rec.negative);
    return text;
}

std::int32_t print_using_value(const RtString& tmpl, double x, std::int32_t position, RtString& out,
                               char letter, std::int32_t& error) {
    error = 0;
    if (!std::isfinite(x)) {
        error = kIllegalFunctionCall;
        return 0;
    }
    const DigitRecord rec = digit_record(x);
    bool placed = false;
    const std::size_t size = tmpl.size();
    std::size_t p = position >= 0 && static_cast<std::size_t>(position) < size
                        ? static_cast<std::size_t>(position)
                        : size;
    bool from_start = position == 0;
    for (;;) {
        if (p >= size) {
            if (placed) return 0;
            if (from_start) {
                error = kIllegalFunctionCall;  // the template has no field at all
                return 0;
            }
            p = 0;
            from_start = true;
            continue;
        }
        if (std::optional<Field> field = numeric_field_at(tmpl, p)) {
            if (placed) return static_cast<std::int32_t>(p);
            out += field->exponent_digits != 0 ? format_exponential(rec, *field, letter)
                                               : format_fixed(rec, *field);
            placed = true;
            p = field->end;
            continue;
        }
        if (string_field_at(tmpl, p)) {
            if (placed) return static_cast<std::int32_t>(p);
            error = kTypeMismatch;
            return 0;
        }
        if (tmpl[p] == '_' && p + 1 < size) ++p;
        out.push_back(tmpl[p]);
        ++p;
    }
}

}  // namespace

RtString number_to_text(float x) {
    return short_text(static_cast<double>(x), kSingleForm);
}

RtString number_to_text_double(double x) {
    return short_text(x, kDoubleForm);
}

std::int32_t print_using(const RtString& tmpl, float x, std::int32_t position, RtString& out,
                         std::int32_t& error) {
    return print_using_value(tmpl, static_cast<double>(x), position, out, 'E', error);
}

std::int32_t print_using(const RtString& tmpl, double x, std::int32_t position, RtString& out,
                         std::int32_t& error) {
    return print_using_value(tmpl, x, position, out, 'D', error);
}

}  // namespace ulm
