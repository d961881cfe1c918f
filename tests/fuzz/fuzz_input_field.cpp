// The single-precision field check of the line input on any text: a refused text leaves 0, an
// accepted one a finite value, and that value is the conversion the check promises: a prefixed
// number its unsigned 64-bit digits rounded to single precision, a decimal number the text read
// as a number and rounded to single precision (the runtime's own text_to_number agrees within
// one unit of the last place, the most a second rounding can move it).
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/input.h"
#include "runtime/text.h"

namespace {

using ulm::fuzz::clear_error;

int prefix_base(const std::string& t) {
    return t.size() >= 2 && t[0] == '&' ? ulm::radix_of_letter(t[1]) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string t(reinterpret_cast<const char*>(data), size);
    float value = 12345.0f;
    const bool accepted = ulm::check_single_field(t, value);
    if (!accepted) {
        ULM_FUZZ_CHECK(value == 0.0f, "'%s' refused but left %g", t.c_str(), value);
        return 0;
    }
    ULM_FUZZ_CHECK(std::isfinite(value), "'%s' accepted as %g", t.c_str(), value);
    if (t.empty() || t == "&") {
        ULM_FUZZ_CHECK(value == 0.0f, "'%s' gives %g", t.c_str(), value);
        return 0;
    }
    if (const int base = prefix_base(t)) {
        // Digits only, and at most 64 bits of them.
        const std::string digits = t.substr(2);
        for (char c : digits)
            ULM_FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(c)), "'%s'", t.c_str());
        errno = 0;
        const unsigned long long v =
            digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, base);
        ULM_FUZZ_CHECK(errno == 0, "'%s' accepted beyond 64 bits", t.c_str());
        ULM_FUZZ_CHECK(value == static_cast<float>(v), "'%s' gives %g, not %g", t.c_str(), value,
                       static_cast<float>(v));
        return 0;
    }
    // A decimal number: only digits, one sign in front, one point, one exponent letter and its
    // sign reach the conversion.
    for (char c : t) {
        ULM_FUZZ_CHECK(
            (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E',
            "'%s' accepted with '%c'", t.c_str(), c);
    }
    clear_error();
    const float read = static_cast<float>(ulm::text_to_number(ulm::fuzz::fuzz_runtime(), t));
    ULM_FUZZ_CHECK(!ulm::error_pending(ulm::fuzz::fuzz_runtime()),
                   "'%s' raised an error in text_to_number", t.c_str());
    const bool within_one_unit = read == value || std::nextafter(read, value) == value;
    ULM_FUZZ_CHECK(within_one_unit, "'%s' accepted as %.9g, text_to_number reads %.9g", t.c_str(),
                   value, read);
    return 0;
}
