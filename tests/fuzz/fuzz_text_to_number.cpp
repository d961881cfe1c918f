// text_to_number on any bytes: never a NaN, blanks and a trailing non-number change nothing, a
// sign or leading zeros in front act as they say, and a plain decimal number converts exactly as
// the C library's correctly rounded conversion does.
#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "runtime/text.h"

namespace {

using ulm::fuzz::clear_error;

// digits [. digits] [e|E [sign] 1-4 digits], at least one digit before any exponent.
bool plain_decimal(const std::string& s) {
    std::size_t i = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i == s.size()) return true;
    if (s[i] != 'e' && s[i] != 'E') return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exponent_digits;
    return i == s.size() && exponent_digits >= 1 && exponent_digits <= 4;
}

// The value and whether converting it raised an error (only "&" numbers can).
struct Converted {
    long double value;
    bool error;
};

Converted convert(const std::string& s) {
    clear_error();
    const long double v = ulm::text_to_number(ulm::fuzz::fuzz_runtime(), s);
    const bool error = ulm::error_pending(ulm::fuzz::fuzz_runtime());
    clear_error();
    return {v, error};
}

bool same(long double a, long double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    const Converted c = convert(s);
    ULM_FUZZ_CHECK(!std::isnan(c.value), "NaN from '%s'", s.c_str());
    if (c.error) ULM_FUZZ_CHECK(c.value == 0, "a value beside an error: '%s'", s.c_str());

    // A character that is no part of a number ends it.
    const Converted ended = convert(s + "\x01" + "9");
    ULM_FUZZ_CHECK(same(ended.value, c.value) && ended.error == c.error,
                   "a trailing character changed '%s'", s.c_str());

    // Blanks anywhere in a decimal number are skipped (a "&" number reads its digits as typed).
    if (s.find('&') == std::string::npos) {
        const std::size_t at = size == 0 ? 0 : data[0] % (size + 1);
        const Converted spaced = convert(s.substr(0, at) + " \t" + s.substr(at));
        ULM_FUZZ_CHECK(same(spaced.value, c.value), "a blank at %zu changed '%s'", at, s.c_str());
    }

    if (!s.empty() && s[0] >= '0' && s[0] <= '9') {
        const Converted negated = convert("-" + s);
        ULM_FUZZ_CHECK(negated.value == -c.value, "'-%s' is not the negative", s.c_str());
        const Converted padded = convert("000" + s);
        ULM_FUZZ_CHECK(same(padded.value, c.value), "leading zeros changed '%s'", s.c_str());
    }

    if (plain_decimal(s)) {
        const long double expected = std::strtold(s.c_str(), nullptr);
        ULM_FUZZ_CHECK(same(c.value, expected), "'%s' gives %.21Lg, the C library %.21Lg",
                       s.c_str(), c.value, expected);
    }
    return 0;
}
