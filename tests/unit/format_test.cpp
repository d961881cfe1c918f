// Number formatting: number_to_text (single and double) and print_using with every field kind.
//
// Expected texts come from the conversion rules themselves, worked by hand from the exact binary
// value of each input (e.g. 0.005f is 0.004999999888..., the double 0.005 is
// 0.005000000000000000104...).
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::RuntimeTest;

std::int32_t pending(Runtime& rt) {
    return rt.errors.pending_error.load();
}

TEST(NumberToText, SingleCases) {
    struct Case {
        float x;
        const char* text;
    };
    const Case cases[] = {
        {7.0f, " 7"},
        {-500.0f, "-500"},
        {12.5f, " 12.5"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {1e-7f, " .0000001"},  // p - s = -8: still fixed notation
        {1e-8f, " 1E-08"},
        {-1e-8f, "-1E-08"},
        {1.5e-9f, " 1.5E-09"},
        {9999999.0f, " 9999999"},
        {1e7f, " 1E+07"},
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {0.1f, " .1"},
        {1.1f, " 1.1"},  // 1.10000002384: seven digits round to 1.100000
        {1.0f / 3.0f, " .3333333"},
        {0.0123f, " .0123"},
        {0.01234567f, " 1.234567E-02"},  // seven digits do not fit fixed notation below .1
        {123456.7f, " 123456.7"},
        {1e6f, " 1000000"},
        {16777216.0f, " 1.677722E+07"},
        {0.99999994f, " .9999999"},  // 1 - 2^-24, the float just below 1
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {-2024.0f, "-2024"},
        {13.0f / 24.0f, " .5416667"},
    };
    for (const Case& c : cases) {
        RtString text = number_to_text(c.x);
        EXPECT_EQ(text, c.text) << "x = " << c.x;
        EXPECT_LE(text.size(), 16u);
    }
}

TEST(NumberToText, NonFiniteValuesAreNamed) {
    EXPECT_EQ(number_to_text(std::numeric_limits<float>::infinity()), " INF");
    EXPECT_EQ(number_to_text(-std::numeric_limits<float>::infinity()), "-INF");
    EXPECT_EQ(number_to_text(std::numeric_limits<float>::quiet_NaN()), " NAN");
    EXPECT_EQ(number_to_text_double(-std::numeric_limits<double>::quiet_NaN()), " NAN");
}

TEST(NumberToText, DoubleCases) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0.1, " .1"},
        {0.1 + 0.2, " .3"},  // 0.30000000000000004: the 16th digit is already 0
        {1.0 / 3.0, " .3333333333333333"},
        {2.0 / 3.0, " .6666666666666666"},
        {12.5, " 12.5"},
        {-500.0, "-500"},
        {1e15, " 1000000000000000"},
        {1e16, " 1D+16"},
        {1e-16, " .0000000000000001"},  // p - s = -17: fixed
        {1e-17, " 1D-17"},
        {1e100, " 1D+100"},
        {-1e-100, "-1D-100"},
        {123456789012345678.0, " 1.234567890123457D+17"},
        // 1.00000000000000910...: the 16th digit is 9, so the 15-digit rounding is shown.
        {1.000000000000009, " 1.00000000000001"},
        {0.0, " 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_to_text_double(c.x), c.text) << c.x;
}

// One value formatted from the start of the template.
struct Formatted {
    RtString out;
    std::int32_t next;
    std::int32_t error;
};

template <typename Number>
Formatted format(Runtime& rt, const RtString& tmpl, Number x, std::int32_t position = 0) {
    rt.errors.pending_error = 0;
    Formatted f;
    f.next = print_using(rt, tmpl, x, position, f.out);
    f.error = pending(rt);
    rt.errors.pending_error = 0;
    return f;
}

struct UsingCase {
    const char* tmpl;
    double x;
    const char* out;
};

void expect_single(Runtime& rt, const std::vector<UsingCase>& cases) {
    for (const UsingCase& c : cases) {
        Formatted f = format(rt, c.tmpl, static_cast<float>(c.x));
        EXPECT_EQ(f.out, c.out) << "'" << c.tmpl << "' with " << c.x;
        EXPECT_EQ(f.error, 0) << "'" << c.tmpl << "' with " << c.x;
        EXPECT_EQ(f.next, 0) << "'" << c.tmpl << "' with " << c.x;
    }
}

TEST_F(RuntimeTest, PrintUsingClockTemplates) {
    expect_single(rt, {
                          {"##", 13, "13"},
                          {"##", 3, " 3"},
                          {"##", 0, " 0"},
                          {"##", -5, "-5"},
                          {"##", -50, "%-50"},
                          {"##", 100, "%100"},
                          {"####", 812, " 812"},
                          {"####", -500, "-500"},
                          {"####", -44, " -44"},
                          {"####", 12345, "%12345"},
                          {"####", 10000, "%10000"},
                          {"####", -1000, "%-1000"},
                          {"####", -2024, "%-2024"},
                          {" ##", 9, "  9"},
                          {"##", 2.5, " 3"},
                          {"##", 0.5, " 1"},
                          {"#.##", 0.125, "0.13"},
                      });
}

TEST_F(RuntimeTest, PrintUsingRoundsHalfAwayFromZeroOnTheExactValue) {
    expect_single(
        rt, {
                {"##", 1.5, " 2"},
                {"##", -2.5, "-3"},
                {"##", -0.5, "-1"},
                {"##", -0.4, "-0"},
                {"##", 99.5, "%100"},  // the carry makes a new digit, then the field overflows
                {"##.##", 3.14159, " 3.14"},
                {"##.##", -3.14159, "-3.14"},
                {"#.##", 0.0009, "0.00"},  // the first position not shown is a zero of the fraction
                {"#.##", 0.05, "0.05"},
                {".##", 0.5, ".50"},
                {".##", 0, ".00"},
                {"#.##", 0, "0.00"},
                {"###.#", 99.95, " 99.9"},  // 99.95f is 99.9499969...
            });
}

TEST_F(RuntimeTest, PrintUsingExactValueDecidesTiesPerWidth) {
    // 0.005f lies below 0.005, the double 0.005 above it; 9.995f lies below 9.995.
    EXPECT_EQ(format(rt, "#.##", 0.005f).out, "0.00");
    EXPECT_EQ(format(rt, "#.##", 0.005).out, "0.01");
    EXPECT_EQ(format(rt, "##.##", 9.995f).out, " 9.99");
    EXPECT_EQ(format(rt, "###.#", 99.95).out, "100.0");  // 99.9500000000000028...
    // Exact halves round away from zero in both widths.
    EXPECT_EQ(format(rt, "#.#", 0.25).out, "0.3");
    EXPECT_EQ(format(rt, "#.#", -0.25f).out, "-.3");  // the sign takes the only integer position
}

// Whole numbers take a shortcut to their digits; it must agree with the C library's exact
// conversion of the same value, in fixed and in exponential fields.
TEST_F(RuntimeTest, PrintUsingWholeNumbersAgreeWithTheLibraryConversion) {
    std::vector<double> values = {0.0,
                                  1.0,
                                  -1.0,
                                  9.0,
                                  10.0,
                                  2015.0,
                                  -500.0,
                                  99999.0,
                                  1e15,
                                  -1e15,
                                  9007199254740993.0,
                                  999999999999999999.0,
                                  1e18,
                                  2e18};
    std::uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < 2000; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const double magnitude = std::pow(10.0, static_cast<double>(seed % 19));
        values.push_back(std::trunc(static_cast<double>(seed % 1000003) / 1000003.0 * magnitude) *
                         ((seed >> 40) & 1 ? -1 : 1));
    }
    for (double x : values) {
        RtString fixed;
        print_using(rt, "########################.##", x, 0, fixed);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%27.2f", x);
        EXPECT_EQ(fixed, expected) << x;

        RtString exponential;
        print_using(rt, "+#.####################^^^^^", x, 0, exponential);
        char mantissa[64];
        std::snprintf(mantissa, sizeof mantissa, "%+.20E", x);  // e.g. +2.01500000000000000000E+003
        std::string want(mantissa);
        const std::size_t e = want.find('E');
        const int exponent = std::atoi(want.c_str() + e + 1);
        char exponent_text[16];
        std::snprintf(exponent_text, sizeof exponent_text, "%c%03d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        want = want.substr(0, e) + "D" + exponent_text;
        EXPECT_EQ(exponential, want) << x;
    }
}

TEST_F(RuntimeTest, PrintUsingCommaStarDollarAndSignFields) {
    expect_single(rt,
                  {
                      // "," groups the integer digits by three and counts as one position itself.
                      {"#,###", 1234, "1,234"},
                      {"##,###", 1234, " 1,234"},
                      {"#,###", 123, "  123"},
                      {"#,###,###", 1234567, "1,234,567"},
                      {"#,#", 1234, "%1,234"},
                      {"##,###", -1234, "-1,234"},
                      {"#,###.##", 1234.5, "1,234.50"},
                      // "**" fills with stars and gives two positions.
                      {"**", 5, "*5"},
                      {"**##", 12, "**12"},
                      {"**##", -12, "*-12"},
                      {"**#.##", 1.5, "**1.50"},
                      // "$$" puts a dollar before the digits and gives one position.
                      {"$$##", 5, "  $5"},
                      {"$$###.##", 12.5, "  $12.50"},
                      {"$$##", -5, " -$5"},
                      {"$$", 123, "%$123"},
                      // "**$": star fill, two positions and the dollar.
                      {"**$##", 5, "***$5"},
                      {"**$##.##", 12.5, "**$12.50"},
                      // A leading "+" shows the sign in front of the fill; no position is reserved.
                      {"+##", 5, "+ 5"},
                      {"+##", -5, "- 5"},
                      {"+##", -50, "-50"},
                      {"+#", 50, "%+50"},
                      {"+.##", 0.5, "+.50"},
                      {"+**##", -7, "-***7"},
                      // Trailing signs.
                      {"##+", 5, " 5+"},
                      {"##+", -5, " 5-"},
                      {"##-", 5, " 5 "},
                      {"##-", -5, " 5-"},
                      {"##.##-", -1.5, " 1.50-"},
                      {"##-", 100, "%100 "},
                  });
}

TEST_F(RuntimeTest, PrintUsingExponentFields) {
    expect_single(
        rt, {
                {"##.##^^^^", 234.56, " 2.35E+02"},
                {"##.##^^^^^", 234.56, " 2.35E+002"},
                {"###.##^^^^", 1234.5, " 12.35E+02"},
                {".####^^^^-", -888888, ".8889E+06-"},
                {"+.##^^^^", 123, "+.12E+03"},
                {"##.##^^^^", 0, " 0.00E+00"},
                {"##.##^^^^", -0.000123, "-1.23E-04"},
                {"##.##^^^^", 9.999, " 1.00E+01"},  // rounding carries into the exponent
                {"#.##^^^^", 1.5, " .15E+01"},      // the one position holds the sign
                {"##^^^^+", -5, "50E-01-"},  // with the sign behind, both positions hold digits
            });
    // The exponent letter of the 64-bit variant, and an exponent too long for its field.
    EXPECT_EQ(format(rt, "##.##^^^^", 234.56).out, " 2.35D+02");
    EXPECT_EQ(format(rt, "#.#^^^^", 1e300).out, "% .1D+301");
    EXPECT_EQ(format(rt, "#.#^^^^^", 1e300).out, " .1D+301");
}

TEST_F(RuntimeTest, PrintUsingLiteralsAndEscapes) {
    expect_single(rt, {
                          {"Jour ##.", 7, "Jour  7."},
                          {"_###", 5, "# 5"},  // "_" takes the next character literally
                          {"__##", 5, "_ 5"},
                          {"100_%: ##", 7, "100%:  7"},
                          {"## _", 5, " 5 _"},  // a final "_" is itself literal
                          {"+ ##", 5, "+  5"},  // "+" without positions after it is text
                          {"$##", 5, "$ 5"},    // a single "$" is text
                          {"*##", 5, "* 5"},
                          {"\\x##", 5, "\\x 5"},  // a backslash without a closing one is text
                      });
}

TEST_F(RuntimeTest, PrintUsingSeveralValuesContinueTheScan) {
    const RtString tmpl = "## and ##";
    RtString out;
    std::int32_t p = print_using(rt, tmpl, 1.0f, 0, out);
    EXPECT_EQ(p, 7);
    EXPECT_EQ(out, " 1 and ");
    p = print_using(rt, tmpl, 2.0f, p, out);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(out, " 1 and  2");
    p = print_using(rt, tmpl, 3.0f, p, out);  // the template starts over
    EXPECT_EQ(p, 7);
    EXPECT_EQ(out, " 1 and  2 3 and ");

    // A scan that starts behind the last field wraps round to the first one.
    out.clear();
    p = print_using(rt, RtString("(##)"), 4.0f, 3, out);
    EXPECT_EQ(out, ")( 4)");
    EXPECT_EQ(p, 0);
    EXPECT_EQ(pending(rt), 0);

    // A string field ends the scan for the next value once this one is placed.
    out.clear();
    EXPECT_EQ(print_using(rt, RtString("## &"), 4.0f, 0, out), 3);
    EXPECT_EQ(out, " 4 ");
    EXPECT_EQ(pending(rt), 0);
}

TEST_F(RuntimeTest, PrintUsingErrors) {
    struct Case {
        const char* tmpl;
        double x;
        std::int32_t position;
        const char* out;  // produced before the error
        std::int32_t error;
    };
    const Case cases[] = {
        {"", 1, 0, "", 5},          {"abc", 1, 0, "abc", 5},
        {"+-.", 1, 0, "+-.", 5},    {"^^^^", 1, 0, "^^^^", 5},
        {"&", 1, 0, "", 13},        {"Val: !", 1, 0, "Val: ", 13},
        {"\\  \\##", 1, 0, "", 13}, {"\\\\", 1, 0, "", 13},
        {"ab##&", 1, 4, "", 13},  // scan starts at the string field
    };
    for (const Case& c : cases) {
        Formatted f = format(rt, c.tmpl, static_cast<float>(c.x), c.position);
        EXPECT_EQ(f.out, c.out) << "'" << c.tmpl << "'";
        EXPECT_EQ(f.error, c.error) << "'" << c.tmpl << "'";
        EXPECT_EQ(f.next, 0) << "'" << c.tmpl << "'";
    }
    // Non-finite values produce nothing, not even the literal text.
    for (double x :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        Formatted f = format(rt, "x ##", x);
        EXPECT_EQ(f.out, "");
        EXPECT_EQ(f.error, 5);
        Formatted g = format(rt, "x ##", static_cast<float>(x));
        EXPECT_EQ(g.out, "");
        EXPECT_EQ(g.error, 5);
    }
    // A pending error: nothing happens and the first error stays.
    raise_error(rt, 6);
    RtString out = "kept";
    EXPECT_EQ(print_using(rt, RtString("##"), 5.0f, 0, out), 0);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(pending(rt), 6);
}

TEST_F(RuntimeTest, PrintUsingWidensForHugeAndTinyValues) {
    // Digits past the 256 of the record are zeros.
    Formatted f = format(rt, "#", 1e300);
    ASSERT_EQ(f.out.size(), 302u);
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.0f", 1e300);
    EXPECT_EQ(f.out.substr(0, 200), "%" + std::string(exact).substr(0, 199));
    EXPECT_EQ(format(rt, "##", std::numeric_limits<float>::max()).out,
              "%340282346638528859811704183484516925440");
    EXPECT_EQ(format(rt, "#.##", 1e-300).out, "0.00");
    EXPECT_EQ(format(rt, "#.##", -1e-300).out, "-.00");  // the sign takes the only position
    EXPECT_EQ(format(rt, ".##", -1e-300).out, "%-.00");  // no room for the sign at all
    EXPECT_EQ(format(rt, ".##", -0.5).out, "%-.50");
    EXPECT_EQ(format(rt, "##", -0.0).out, "-0");  // negative zero counts as negative
}

// Arbitrary templates and values never crash, never loop and always leave a sound state.
TEST_F(RuntimeTest, PrintUsingSurvivesArbitraryTemplates) {
    const char alphabet[] = "#.,+-*$^_&!\\ x%";
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const double values[] = {0, -0.0, 1, -1, 0.5, 123.456, -98765.4321, 1e-30, 1e30, 2.5e-5};
    for (int round = 0; round < 3000; ++round) {
        RtString tmpl;
        const int length = static_cast<int>(next() % 12);
        for (int i = 0; i < length; ++i) tmpl.push_back(alphabet[next() % (sizeof alphabet - 1)]);
        if (next() % 10 == 0) tmpl.push_back(static_cast<char>(next() & 0xFF));
        const double x = values[next() % 10];
        rt.errors.pending_error = 0;
        RtString out;
        std::int32_t p = 0;
        for (int v = 0; v < 3 && pending(rt) == 0; ++v) p = print_using(rt, tmpl, x, p, out);
        EXPECT_GE(p, 0);
        EXPECT_LE(p, static_cast<std::int32_t>(tmpl.size()));
        EXPECT_LT(out.size(), 400u) << tmpl;
        const std::int32_t e = pending(rt);
        EXPECT_TRUE(e == 0 || e == 5 || e == 13) << tmpl;
    }
    rt.errors.pending_error = 0;
}

}  // namespace
}  // namespace ulm
