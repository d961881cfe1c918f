// Number formatting, single and double precision, on any value and any template:
//   - number_to_text / number_to_text_double: a sign column, no longer than the precision's
//     digits allow, and read back within half a unit of its last significant digit;
//   - print_using: the output no longer than the template's literal text (twice when the scan
//     goes round its end) plus the number's own integer digits and their separators allow, the next
//     position inside the template, and on the templates of plain digit fields the value rounded
//     half away from zero at the last digit shown, checked against the exact decimal expansion of
//     the value.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "fuzz_support.h"
#include "runtime/text.h"

namespace {

using ulm::RtString;
using ulm::fuzz::clear_error;
using ulm::fuzz::Reader;

void check_short_text(const RtString& text, double x, std::size_t max_size, double half_unit) {
    ULM_FUZZ_CHECK(!text.empty() && text.size() <= max_size, "'%s' for %.17g", text.c_str(), x);
    if (!std::isfinite(x)) return;
    ULM_FUZZ_CHECK(text[0] == (x < 0 ? '-' : ' '), "sign column of '%s' for %.17g", text.c_str(),
                   x);
    clear_error();
    const long double back = ulm::text_to_number(ulm::fuzz::fuzz_runtime(), text);
    const long double error = std::fabs(back - static_cast<long double>(x));
    // (The bound in extended precision: half a unit of a subnormal is below the double range.)
    const long double bound =
        static_cast<long double>(half_unit) * std::fabs(static_cast<long double>(x));
    ULM_FUZZ_CHECK(error <= bound, "'%s' reads %.21Lg, not %.17g", text.c_str(), back, x);
}

// Integer digits of |x| in fixed notation (at least one).
std::size_t integer_digits(double x) {
    const double a = std::fabs(x);
    return a < 10 ? 1 : static_cast<std::size_t>(std::floor(std::log10(a))) + 2;
}

// x rounded half away from zero at `decimals` digits after the point, from its exact decimal
// expansion (the C library writes every digit of a double when asked for enough of them).
long double rounded_exactly(double x, int decimals) {
    static char buf[1500];
    std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(x));
    std::string digits(buf);
    const std::size_t point = digits.find('.');
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, decimals);
    const bool up = digits[point + 1 + decimals] >= '5';
    if (up) {
        std::size_t i = kept.size();
        while (i-- > 0) {
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
            if (i == 0) kept.insert(kept.begin(), '1');
        }
    }
    const std::string text = (x < 0 ? "-" : "") + kept + "E-" + std::to_string(decimals);
    return std::strtold(text.c_str(), nullptr);
}

template <class T>
void check_print_using(const RtString& tmpl, T x, std::int32_t position) {
    clear_error();
    RtString out;
    const std::int32_t next = ulm::print_using(ulm::fuzz::fuzz_runtime(), tmpl, x, position, out);
    const bool failed = ulm::error_pending(ulm::fuzz::fuzz_runtime());
    clear_error();
    ULM_FUZZ_CHECK(next >= 0 && static_cast<std::size_t>(next) <= tmpl.size(),
                   "next position %d of a template of %zu", next, tmpl.size());
    if (failed) ULM_FUZZ_CHECK(next == 0, "a position beside an error");
    // The template's literal text once from the position to its end; a scan that did not begin
    // at 0 goes round once more, to the end again after a field it found there, or to give up
    // (what was produced is printed all the same). Besides: a "%" for a field too narrow, the
    // sign, and the number's digits with a separator after every three.
    const std::size_t literal_limit = (position == 0 ? 1 : 2) * tmpl.size();
    if (failed) {
        ULM_FUZZ_CHECK(out.size() <= literal_limit, "%zu characters from a template of %zu",
                       out.size(), tmpl.size());
        return;
    }
    const std::size_t limit = literal_limit + 4 + 2 * integer_digits(static_cast<double>(x));
    ULM_FUZZ_CHECK(out.size() <= limit, "%zu characters from a template of %zu for %.17g",
                   out.size(), tmpl.size(), static_cast<double>(x));
}

// A template of one plain field, "###.##", read back against the exact rounding of x.
template <class T>
void check_digit_field(T x, int integer_places, int decimals) {
    if (!std::isfinite(static_cast<double>(x)) || std::fabs(static_cast<double>(x)) >= 1e12) return;
    RtString tmpl(static_cast<std::size_t>(integer_places), '#');
    if (decimals > 0) tmpl += "." + RtString(static_cast<std::size_t>(decimals), '#');
    clear_error();
    RtString out;
    ulm::print_using(ulm::fuzz::fuzz_runtime(), tmpl, x, 0, out);
    ULM_FUZZ_CHECK(!ulm::error_pending(ulm::fuzz::fuzz_runtime()), "error %d for '%s'",
                   ulm::fuzz::fuzz_runtime().errors.pending_error.load(), tmpl.c_str());
    // A field too narrow widens behind a "%"; the digits stay exact.
    RtString number;
    for (char c : out) {
        if (c != ' ' && c != '%') number.push_back(c);
    }
    const long double shown = std::strtold(number.c_str(), nullptr);
    const long double expected = rounded_exactly(static_cast<double>(x), decimals);
    ULM_FUZZ_CHECK(shown == expected, "'%s' for %.17g with '%s', expected %.21Lg", out.c_str(),
                   static_cast<double>(x), tmpl.c_str(), expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::uint8_t shape = in.byte();
    const double d = in.take<double>();
    float f;
    std::memcpy(&f, &d, sizeof f);  // the same bytes as a single
    const std::int32_t position = static_cast<std::int32_t>(in.byte()) - 8;
    const RtString tmpl = in.rest();

    check_short_text(ulm::number_to_text(f), f, 13, 5.0000001e-7);
    // A 16th digit of 9 is dropped for the 15-digit rounding: half a unit of the 15th digit.
    check_short_text(ulm::number_to_text_double(d), d, 23, 5.0000001e-15);

    check_print_using(tmpl, f, position);
    check_print_using(tmpl, d, position);

    const int integer_places = 1 + shape % 14;
    const int decimals = (shape >> 4) % 8;
    check_digit_field(f, integer_places, decimals);
    check_digit_field(d, integer_places, decimals);
    return 0;
}
