// Byte strings and the conversions between text and numbers.
//
// RtString is a std::string, so the copies and in-place narrowing of the classic string heap
// become plain value operations: a result never aliases an argument, and a temporary ends with
// the C++ expression that made it. round_to_integer and truncate_number are the processor's
// conversions and work on numbers alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "screen/screen.h"

namespace ulm {

namespace {

// Clamps a count to 0 ... length of s.
std::size_t clamp_count(const RtString& s, std::int32_t n) {
    if (n <= 0) return 0;
    return std::min(static_cast<std::size_t>(n), s.size());
}

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t';
}

// "&H", "&O" or "&B" numbers: the digits after the radix letter up to the first other byte, as
// the bits of a signed 64-bit integer. More significant digits than 64 bits hold is overflow.
long double radix_number(const RtString& s, std::size_t pos, std::int32_t& error) {
    // pos is the index of the radix letter; at least one byte must follow it.
    if (s.size() - pos < 2) return 0;
    const int radix = radix_of_letter(s[pos]);
    if (radix == 0) return 0;
    const int bits_per_digit = radix == 16 ? 4 : radix == 8 ? 3 : 1;
    std::uint64_t value = 0;
    int significant_bits = 0;
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        const int digit = digit_value(s[i], radix);
        if (digit < 0) break;
        if (significant_bits == 0) {
            if (digit == 0) continue;  // leading zeros
            // The first significant digit counts only its own bits, so 22 octal digits fit
            // when the first is 1 and overflow when it is 2 or more.
            for (unsigned d = static_cast<unsigned>(digit); d != 0; d >>= 1) ++significant_bits;
        } else {
            significant_bits += bits_per_digit;
        }
        if (significant_bits > 64) {
            error = kOverflow;
            return 0;
        }
        value = (value << bits_per_digit) | static_cast<std::uint64_t>(digit);
    }
    return static_cast<long double>(static_cast<std::int64_t>(value));
}

// Ties to even without relying on the current rounding mode: round half away from zero, then
// step back towards zero when that landed on an odd number from exactly half-way.
long double nearest_even(long double x) {
    long double r = std::round(x);
    if (std::fabs(x - r) == 0.5L && std::fmod(r, 2.0L) != 0) r -= std::copysign(1.0L, x);
    return r;
}

}  // namespace

int digit_value(char c, int base) {
    int digit;
    if (c >= '0' && c <= '9') {
        digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
    } else {
        return -1;
    }
    return digit < base ? digit : -1;
}

int radix_of_letter(char c) {
    switch (c) {
        case 'H':
        case 'h':
            return 16;
        case 'O':
        case 'o':
            return 8;
        case 'B':
        case 'b':
            return 2;
        default:
            return 0;
    }
}

RtString text_left(const RtString& s, std::int32_t n) {
    return s.substr(0, clamp_count(s, n));
}

RtString text_right(const RtString& s, std::int32_t n) {
    const std::size_t count = clamp_count(s, n);
    return s.substr(s.size() - count, count);
}

RtString text_mid(const RtString& s, std::int32_t start, std::int32_t count, bool count_given) {
    // 64-bit arithmetic: start and count may be anywhere in the 32-bit range.
    const std::int64_t length = static_cast<std::int64_t>(s.size());
    std::int64_t first = start;
    std::int64_t n = count;
    if (count_given) {
        if (first < 1) {
            n -= 1 - first;
            first = 1;
        }
        if (n < 1 || first > length) return RtString();
        if (first + n > length) n = length - first + 1;
    } else {
        if (first < 1) first = 1;
        if (first > length) return RtString();
        n = length - first + 1;
    }
    return s.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(n));
}

RtString text_upper(const RtString& s) {
    RtString result = s;
    for (char& c : result) {
        // ASCII letters only: the accented letters of code page 437 keep their case.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return result;
}

RtString char_text(std::int32_t code, std::int32_t& error) {
    error = 0;
    if (code < 0 || code > 255) {
        error = kIllegalFunctionCall;
        return RtString();
    }
    return RtString(1, static_cast<char>(static_cast<unsigned char>(code)));
}

long double text_to_number(const RtString& s, std::int32_t& error) {
    error = 0;
    if (s.empty()) return 0;

    enum State { kStart, kInteger, kFraction, kExponentLetter, kExponent };
    State state = kStart;
    bool negative = false;
    bool exponent_negative = false;
    // Every significant digit is kept, so the conversion below sees the whole number and rounds
    // it correctly however long the text is.
    std::string digits;
    std::int64_t integer_digits = 0;  // may go negative: zeros right after the point
    std::int64_t exponent = 0;
    int exponent_digits = 0;

    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (is_blank(c)) continue;
        if (c >= '0' && c <= '9') {
            if (state == kStart || state == kInteger) {
                state = kInteger;
                if (digits.empty() && c == '0') continue;
                digits.push_back(static_cast<char>(c));
                ++integer_digits;
            } else if (state == kFraction) {
                if (digits.empty() && c == '0') {
                    --integer_digits;
                } else {
                    digits.push_back(static_cast<char>(c));
                }
            } else {
                state = kExponent;
                if (exponent_digits == 0 && c == '0') continue;
                if (exponent_digits == 18) break;
                exponent = exponent * 10 + (c - '0');
                ++exponent_digits;
            }
            continue;
        }
        bool go_on = true;
        switch (c) {
            case '&':
                if (state != kStart) {
                    go_on = false;
                    break;
                }
                return radix_number(s, i + 1, error);
            case '+':
                if (state == kStart) {
                    state = kInteger;
                } else if (state == kExponentLetter) {
                    state = kExponent;
                } else {
                    go_on = false;
                }
                break;
            case '-':
                if (state == kStart) {
                    negative = true;
                    state = kInteger;
                } else if (state == kExponentLetter) {
                    exponent_negative = true;
                    state = kExponent;
                } else {
                    go_on = false;
                }
                break;
            case '.':
                if (state == kStart || state == kInteger) {
                    state = kFraction;
                } else {
                    go_on = false;
                }
                break;
            case 'D':
            case 'E':
            case 'd':
            case 'e':
                if (state <= kFraction) {
                    state = kExponentLetter;
                } else {
                    go_on = false;
                }
                break;
            default:
                go_on = false;
        }
        if (!go_on) break;
    }

    if (digits.empty()) return 0;
    const std::int64_t significant = static_cast<std::int64_t>(digits.size());
    if (exponent == 0 && integer_digits == significant && significant <= 18) {
        const std::int64_t value = std::strtoll(digits.c_str(), nullptr, 10);
        return static_cast<long double>(negative ? -value : value);
    }
    // The digits as one integer scaled by a power of ten: the same value as "d.dddE<exp>", and
    // no decimal point whose spelling could depend on the locale.
    const std::int64_t decimal_exponent =
        (exponent_negative ? -exponent : exponent) + integer_digits - significant;
    std::string text;
    text.reserve(digits.size() + 24);
    if (negative) text.push_back('-');
    text += digits;
    text.push_back('E');
    text += std::to_string(decimal_exponent);
    // Out of range gives an infinity or zero, the conversion's own answer; no error.
    return std::strtold(text.c_str(), nullptr);
}

std::int64_t round_to_integer(long double x) {
    // Values that no 64-bit integer holds (not-a-number, infinities, beyond the unsigned range
    // above or the signed range below) give the processor's "integer indefinite", the top bit
    // alone, as the conversion with exceptions masked does.
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    constexpr long double kTwo63 = 9223372036854775808.0L;
    if (std::isnan(x)) return kIndefinite;
    {
        // A whole number below 2^53 (the colours, rows and columns of almost every call) needs no
        // rounding: it is taken through a double, whose conversion is cheap.
        const double d = static_cast<double>(x);
        if (static_cast<long double>(d) == x && std::fabs(d) < 9007199254740992.0) {
            const std::int64_t whole = static_cast<std::int64_t>(d);
            if (static_cast<double>(whole) == d) return whole;
        }
    }
    if (x > kTwo63 - 1) {
        // The unsigned range: convert x - 2^63 and put the top bit back.
        const long double r = nearest_even(x - kTwo63);
        if (!(r < kTwo63)) return kIndefinite;
        const std::uint64_t low = static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
        return static_cast<std::int64_t>(low | (std::uint64_t{1} << 63));
    }
    const long double r = nearest_even(x);
    if (r < -kTwo63) return kIndefinite;
    return static_cast<std::int64_t>(r);
}

double truncate_number(double x) {
    return std::trunc(x);
}

}  // namespace ulm
