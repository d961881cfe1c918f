// Byte strings, text-to-number conversion, rounding and the floating-point set-up.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::RuntimeTest;
using namespace std::string_literals;

std::int32_t pending(Runtime& rt) {
    return rt.errors.pending_error.load();
}

// Positions and counts are clamped rather than rejected. Out-of-range values give an empty text or
// the whole text, and the pending check at the end shows that none of them raises an error.
TEST_F(RuntimeTest, SubstringsClampPositionsAndCounts) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        RtString got, want;
    };
    // All calls run while the array is built, before any expectation. Worked examples for mid with
    // a count: start -1, count 3 covers positions -1, 0 and 1, and only position 1 lies in the
    // text, giving "a". Start -1, count 2 covers -1 and 0, giving "". When the fifth argument is
    // false the count is ignored and the rest of the text is taken: start 3 gives "c", start 4 or
    // 5 gives "", and start 0 or kMin gives all of "abc".
    const Case cases[] = {
        {"left 2", str_left(rt, "12:30", 2), "12"},
        {"left 0", str_left(rt, "12:30", 0), ""},
        {"left -1", str_left(rt, "12:30", -1), ""},
        {"left min", str_left(rt, "12:30", kMin), ""},
        {"left beyond", str_left(rt, "12:30", 9), "12:30"},
        {"left max", str_left(rt, "12:30", kMax), "12:30"},
        {"right 2", str_right(rt, "12:30", 2), "30"},
        {"right -1", str_right(rt, "12:30", -1), ""},
        {"right beyond", str_right(rt, "12:30", kMax), "12:30"},
        {"mid 3,1", str_mid(rt, "12:30", 3, 1, true), ":"},
        {"mid 0,2", str_mid(rt, "abc", 0, 2, true), "a"},
        {"mid -1,3", str_mid(rt, "abc", -1, 3, true), "a"},
        {"mid -1,2", str_mid(rt, "abc", -1, 2, true), ""},
        {"mid 5", str_mid(rt, "abc", 5, 0, false), ""},
        {"mid 4", str_mid(rt, "abc", 4, 0, false), ""},
        {"mid 3", str_mid(rt, "abc", 3, 0, false), "c"},
        {"mid 0", str_mid(rt, "abc", 0, 0, false), "abc"},
        {"mid min", str_mid(rt, "abc", kMin, 0, false), "abc"},
        {"mid 2,0", str_mid(rt, "abc", 2, 0, true), ""},
        {"mid 2,-5", str_mid(rt, "abc", 2, -5, true), ""},
        {"mid 2,9", str_mid(rt, "abc", 2, 9, true), "bc"},
        {"mid 2,max", str_mid(rt, "abc", 2, kMax, true), "bc"},
        {"mid max,max", str_mid(rt, "abc", kMax, kMax, true), ""},
        {"mid min,max", str_mid(rt, "abc", kMin, kMax, true), ""},
        {"mid empty", str_mid(rt, "", 1, 1, true), ""},
        // Any byte value, NUL included, is text.
        {"mid NUL", str_mid(rt, "a\0b\xff"s, 2, 2, true), "\0b"s},
        {"right NUL", str_right(rt, "\0\0x"s, 2), "\0x"s},
    };
    // The case name goes into the failure message so a mismatch names its row.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(pending(rt), 0);
}

TEST_F(RuntimeTest, UpperChangesAsciiLettersOnly) {
    EXPECT_EQ(str_upper(rt, "s"), "S");
    // In the cp437 literal the accented letter is one byte, which str_upper leaves alone, so only
    // the ASCII letters become capitals.
    EXPECT_EQ(str_upper(rt, "Année"_cp437), RtString("ANNéE"_cp437));
    EXPECT_EQ(str_upper(rt, "\x82"), "\x82");  // é, byte 130
    // The bytes right next to 'a'..'z' and 'A'..'Z' (backtick, brace, at sign, bracket) check that
    // the letter ranges end exactly where they should, and bytes above 127 stay unchanged.
    EXPECT_EQ(str_upper(rt, "`az{@AZ[\xe1\xc1"), "`AZ{@AZ[\xe1\xc1");
    EXPECT_EQ(str_upper(rt, ""), "");
}

// str_compare gives -1 for equal texts and 0 for different ones. There is no ordering and no case
// folding, and two empty texts count as equal.
TEST_F(RuntimeTest, CompareIsExactByteEquality) {
    EXPECT_EQ(str_compare(rt, "S", "s"), 0);
    EXPECT_EQ(str_compare(rt, "", ""), -1);
    EXPECT_EQ(str_compare(rt, "12:30", "12:30"), -1);
    EXPECT_EQ(str_compare(rt, "abc", "abcd"), 0);
    EXPECT_EQ(str_compare(rt, "abc", ""), 0);
    // The bytes after an embedded NUL still decide the result, so the whole length is compared
    // rather than stopping at the first NUL.
    EXPECT_EQ(str_compare(rt, "a\0b"s, "a\0c"s), 0);
    EXPECT_EQ(str_compare(rt, "a\0b"s, "a\0b"s), -1);
}

TEST_F(RuntimeTest, ConcatLengthAndAssign) {
    EXPECT_EQ(str_concat(rt, "12", ":30"), "12:30");
    EXPECT_EQ(str_concat(rt, "", "x"), "x");
    EXPECT_EQ(str_concat(rt, "x", ""), "x");
    EXPECT_EQ(str_concat(rt, "a\0"s, "\0b"s), "a\0\0b"s);
    EXPECT_EQ(str_length(rt, ""), 0);
    EXPECT_EQ(str_length(rt, "a\0b"s), 3);
    // The cp437 literal has one byte per character, so five characters give a length of 5.
    EXPECT_EQ(str_length(rt, "Année"_cp437), 5);
    RtString var = "old";
    str_assign(rt, var, str_concat(rt, "new ", "text"));
    EXPECT_EQ(var, "new text");
    // Assigning a variable to itself must leave its text intact.
    str_assign(rt, var, var);
    EXPECT_EQ(var, "new text");
    str_assign(rt, var, "");
    EXPECT_EQ(var, "");
}

// Codes 0 to 255 give exactly one byte. Any other code returns an empty text, leaves error 5
// pending and sets pending_event to 1.
TEST_F(RuntimeTest, CharGivesOneByteOrErrorFive) {
    EXPECT_EQ(str_char(rt, 13), "\r");
    EXPECT_EQ(str_char(rt, 0), "\0"s);
    EXPECT_EQ(str_char(rt, 255), "\xff");
    EXPECT_EQ(pending(rt), 0);
    for (std::int32_t code : {256, -1, std::numeric_limits<std::int32_t>::min()}) {
        // The error is reset before each code, because while an error is pending str_char does
        // nothing and the next code would not raise its own error.
        rt.errors.pending_error = 0;
        EXPECT_EQ(str_char(rt, code), "") << code;
        EXPECT_EQ(pending(rt), 5) << code;
        // pending_event is not reset between codes and reads 1 after each failing call.
        EXPECT_EQ(rt.life.pending_event.load(), 1);
    }
}

// While an error is pending, the rest of the statement has no effect.
TEST_F(RuntimeTest, StringOperationsDoNothingWhileAnErrorIsPending) {
    // Once error 9 is pending, every operation below must return its neutral value (an empty text
    // or 0) and change nothing.
    raise_error(rt, 9);
    EXPECT_EQ(str_concat(rt, "a", "b"), "");
    EXPECT_EQ(str_left(rt, "abc", 2), "");
    EXPECT_EQ(str_right(rt, "abc", 2), "");
    EXPECT_EQ(str_mid(rt, "abc", 2, 1, true), "");
    EXPECT_EQ(str_upper(rt, "abc"), "");
    EXPECT_EQ(str_char(rt, 65), "");
    // Even a code that would raise error 5 on its own is ignored here.
    EXPECT_EQ(str_char(rt, 256), "");
    EXPECT_EQ(str_length(rt, "abc"), 0);
    EXPECT_EQ(str_compare(rt, "a", "a"), 0);
    EXPECT_EQ(text_to_number(rt, "12"), 0);
    // Likewise a radix overflow that would raise error 6 is ignored.
    EXPECT_EQ(text_to_number(rt, "&H10000000000000000"), 0);
    RtString var = "kept";
    str_assign(rt, var, "changed");
    EXPECT_EQ(var, "kept");
    // After all these calls the first error is still the one pending; none of the later calls
    // replaced it.
    EXPECT_EQ(pending(rt), 9);
}

// The scan skips blanks and tabs anywhere in the text and stops at the first byte that fits no
// state, keeping what it has read so far. For example "1:30" stops at ':' and gives 1, "1 2" gives
// 12, "1E 0 5" reads exponent 05 and gives 100000, and "1E2.5" stops at the dot and gives 100.
// Only one leading sign is accepted ("-+3" and "--5" give 0), and an exponent with no digits
// counts as 0 ("5E" gives 5). Exponents too large give infinity and exponents too small give 0,
// with no error raised.
TEST_F(RuntimeTest, TextToNumberFollowsTheScanStates) {
    struct Case {
        const char* text;
        long double want;
    };
    const Case cases[] = {
        {"26", 26},
        {" 12 ", 12},
        {"09", 9},
        {"1:30", 1},
        {"12:30", 12},
        {"  7", 7},
        {"1 2", 12},
        {"\t-\t1 .\t5", -1.5L},
        {"1,5", 1},
        {"5E", 5},
        {"12.5", 12.5L},
        {"-0.05", -0.05L},
        {"1E2", 100},
        {"25E-2", 0.25L},
        {"25e-2", 0.25L},
        {"1d-1", 0.1L},
        {"1D+3", 1000},
        {"1E 0 5", 100000},
        {"1E-0000000000000000000000001", 0.1L},
        {"+3", 3},
        {"-+3", 0},
        {"--5", 0},
        {"5-", 5},
        {"1E2E3", 100},
        {"1E2.5", 100},
        {"1.2.3", 1.2L},
        {".5", 0.5L},
        {"000.000120", 0.00012L},
        {"100", 100},
        {"1.0", 1},
        {"E5", 0},
        {"", 0},
        {"0", 0},
        {".", 0},
        {"abc", 0},
        {"-", 0},
        {"123456789012345678", 123456789012345678.0L},
        {"-123456789012345678", -123456789012345678.0L},
        {"1234567890123456789", 1234567890123456789.0L},
        {"12345678901234567890123", 12345678901234567890123.0L},
        {"0.1", 0.1L},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
        {"1E-4950", 1E-4950L},
        {"1E5000", std::numeric_limits<long double>::infinity()},
        {"-1E5000", -std::numeric_limits<long double>::infinity()},
        {"1E-99999999999999999999999", 0},
        {"1E99999999999999999999999", std::numeric_limits<long double>::infinity()},
    };
    // The quotes in the message reveal any leading or trailing blanks in a failing text.
    for (const Case& c : cases)
        EXPECT_EQ(text_to_number(rt, c.text), c.want) << '"' << c.text << '"';
    // "-0" yields a positive zero, not a negative one.
    EXPECT_FALSE(std::signbit(text_to_number(rt, "-0")));
    EXPECT_EQ(text_to_number(rt, "-0"), 0);
    // None of these texts, including the ones that give infinity or underflow to 0, raises an
    // error.
    EXPECT_EQ(pending(rt), 0);
}

// The conversion sees every significant digit: a digit far behind the first ones still decides
// the rounding, and very long texts stay within their buffers.
TEST_F(RuntimeTest, TextToNumberRoundsLongTextsCorrectly) {
    const std::string halfway =
        "1.0000000000000000000542101086242752217003726400434970855712890625";
    EXPECT_EQ(text_to_number(rt, halfway), 1.0L);  // exactly between 1 and 1 + 2^-63: even
    // Trailing zeros keep the value exactly on the tie, so it still rounds to even.
    EXPECT_EQ(text_to_number(rt, halfway + std::string(300, '0')), 1.0L);
    // A single 1 after 300 zeros lifts the value just above the tie, so it rounds up. This only
    // works if every digit is read.
    EXPECT_EQ(text_to_number(rt, halfway + std::string(300, '0') + "1"), 1.0L + 0x1p-63L);
    EXPECT_EQ(text_to_number(rt, "-" + halfway + std::string(300, '0') + "1"), -1.0L - 0x1p-63L);
    // 4000 nines equal 10^4000 - 1, which rounds to the same long double as 10^4000.
    EXPECT_EQ(text_to_number(rt, std::string(4000, '9')), 1E4000L);
    // A 1 after 100000 zeros lies below the smallest long double and becomes 0.
    EXPECT_EQ(text_to_number(rt, "0." + std::string(100000, '0') + "1"), 0);
    // Any number of leading zeros leaves room for the significant digits that follow.
    EXPECT_EQ(text_to_number(rt, std::string(100000, '0') + "42"), 42);
    // 100000 ones times 10^-100000 equals (1 - 10^-100000) / 9, which rounds to the long double
    // nearest 1/9.
    EXPECT_EQ(text_to_number(rt, std::string(100000, '1') + "E-100000"), 1.0L / 9.0L);
}

// &H, &O and &B (in either case) read digits of base 16, 8 or 2 until a byte that is not a digit
// of that base: "&o18" reads 1, and "&b1021" reads binary 10, which is 2. A prefix with no digits
// gives 0, and a prefix counts only at the start after blanks, so "1&H10" is 1 and "-&H10" is 0.
// The digits fill a 64-bit two's-complement value and leading zeros use no bits. A set top bit
// therefore yields a negative result: an octal 1 followed by 21 sevens is 1 + 63 bits, all set,
// which is -1.
TEST_F(RuntimeTest, TextToNumberReadsRadixPrefixes) {
    struct Case {
        const char* text;
        long double want;
    };
    const Case cases[] = {
        {"&H1F", 31},
        {"&h1f", 31},
        {"  &H10", 16},
        {"&H1G", 1},
        {"&O17", 15},
        {"&o18", 1},
        {"&B101", 5},
        {"&b1021", 2},
        {"&H", 0},
        {"&", 0},
        {"&X12", 0},
        {"&HG", 0},
        {"1&H10", 1},
        {"-&H10", 0},
        {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0L},
        {"&HFFFFFFFFFFFFFFFF", -1},
        {"&H8000000000000000", -9223372036854775808.0L},
        {"&H000000000000000000000001", 1},
        {"&O1777777777777777777777", -1},
        {"&O0001777777777777777777777", -1},
        {"&O777777777777777777777", 9223372036854775807.0L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_to_number(rt, c.text), c.want) << '"' << c.text << '"';
    // 64 binary ones fill all 64 bits exactly, giving -1 without an overflow.
    EXPECT_EQ(text_to_number(rt, "&B" + std::string(64, '1')), -1);
    EXPECT_EQ(pending(rt), 0);
}

// A value that needs more than 64 bits gives 0 and error 6. For example, octal 2 followed by 21
// zeros needs 2 + 63 = 65 bits, and &B1 followed by 64 zeros needs 65 bits.
TEST_F(RuntimeTest, RadixOverflowIsErrorSix) {
    const std::string overflowing[] = {
        "&H10000000000000000",      "&HFFFFFFFFFFFFFFFFF",       "&O2000000000000000000000",
        "&O4000000000000000000000", "&O17777777777777777777777", "&B1" + std::string(64, '0'),
    };
    for (const std::string& text : overflowing) {
        // The error is cleared before each text, because while an error is pending the conversion
        // does nothing and raises nothing.
        rt.errors.pending_error = 0;
        EXPECT_EQ(text_to_number(rt, text), 0) << text;
        EXPECT_EQ(pending(rt), 6) << text;
    }
}

// Values round to nearest with ties to even. Results from 2^63 up to 2^64 - 1 come back as their
// unsigned bit pattern, and everything beyond, infinities and NaN included, becomes the int64
// minimum. Worked ties: 2^63 - 0.5 lies halfway between 2^63 - 1 and 2^63, and the even neighbour
// is 2^63, whose pattern is 0x8000000000000000. 2^62 + 0.5 rounds to the even 2^62.
TEST(RoundToInteger, NearestWithTiesToEven) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr long double kTwo63 = 0x1p63L;
    struct Case {
        long double x;
        std::int64_t want;
    };
    const Case cases[] = {
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {29.5L, 30},
        {28.5L, 28},
        {0.5L, 0},
        {-0.5L, 0},
        {1.5L, 2},
        {-1.5L, -2},
        {0.4999999L, 0},
        {-3.7L, -4},
        {0.5L + 0x1p-60L, 1},  // only long double tells this from a tie
        {0x1p62L + 0.5L, 0x4000000000000000},
        {kTwo63 - 1, std::numeric_limits<std::int64_t>::max()},
        {-kTwo63, kMin},
        // Above 2^63 - 1: the unsigned range, top bit set.
        {kTwo63 - 0.5L, static_cast<std::int64_t>(0x8000000000000000u)},
        {kTwo63, static_cast<std::int64_t>(0x8000000000000000u)},
        {kTwo63 + 1, static_cast<std::int64_t>(0x8000000000000001u)},
        {kTwo63 + 12345, static_cast<std::int64_t>(0x8000000000003039u)},
        {0x1p64L - 1, -1},
        // Beyond any 64-bit integer: the top bit alone.
        {0x1p64L, kMin},
        {1e30L, kMin},
        {-kTwo63 - 1, kMin},
        {-1e30L, kMin},
        {std::numeric_limits<long double>::infinity(), kMin},
        {-std::numeric_limits<long double>::infinity(), kMin},
        {std::numeric_limits<long double>::quiet_NaN(), kMin},
    };
    // The input value goes into the failure message.
    for (const Case& c : cases) EXPECT_EQ(round_to_integer(c.x), c.want) << c.x;
}

// Under upward rounding a mode-following rounding would turn 2.5 into 3, so these checks show that
// ties-to-even is applied whatever the current rounding mode is.
TEST(RoundToInteger, DoesNotDependOnTheRoundingMode) {
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        EXPECT_EQ(round_to_integer(2.5L), 2) << mode;
        EXPECT_EQ(round_to_integer(-3.5L), -4) << mode;
        EXPECT_EQ(round_to_integer(0x1p63L - 0.5L), static_cast<std::int64_t>(0x8000000000000000u))
            << mode;
    }
    // The saved mode is restored so later tests do not run under a changed rounding mode.
    std::fesetround(saved);
}

// truncate_number keeps the sign of zero (-0.5 becomes -0) and passes very large values and NaN
// through unchanged.
TEST(TruncateNumber, RoundsTowardZero) {
    EXPECT_EQ(truncate_number(-2.5), -2.0);
    EXPECT_EQ(truncate_number(2.5), 2.0);
    EXPECT_EQ(truncate_number(-0.5), 0.0);
    EXPECT_TRUE(std::signbit(truncate_number(-0.5)));
    EXPECT_EQ(truncate_number(1e300), 1e300);
    EXPECT_TRUE(std::isnan(truncate_number(std::nan(""))));
}

// The environment is made deliberately wrong first: upward rounding, traps for division by zero
// and invalid operations, and on x86 a 53-bit x87 precision. set_floating_point_mode must undo all
// of it.
TEST(FloatingPointMode, SetsNearestMasksExceptionsAndFullPrecision) {
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::fesetround(FE_UPWARD);
    std::feclearexcept(FE_ALL_EXCEPT);  // earlier tests made infinities and not-a-numbers
    // feenableexcept is a glibc extension. While these traps are enabled, the divisions below
    // would raise SIGFPE unless set_floating_point_mode masks them again.
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t control;
    _FPU_GETCW(control);
    // Replaces the x87 precision-control field with double precision.
    fpu_control_t narrowed = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED) | _FPU_DOUBLE);
    _FPU_SETCW(narrowed);
#endif

    set_floating_point_mode();

    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // fegetexcept returns the set of trapped exceptions; 0 means every exception is masked.
    EXPECT_EQ(fegetexcept(), 0);
    // volatile stops the compiler from folding the divisions at build time, so they run under the
    // environment that is being tested.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));  // masked: no signal
    EXPECT_TRUE(std::isnan(zero / zero));
    // nearbyint follows the current rounding mode, so 2.5 giving 2 and 3.5 giving 4 confirm
    // round-to-nearest-even.
    EXPECT_EQ(std::nearbyint(2.5L), 2.0L);
    EXPECT_EQ(std::nearbyint(3.5L), 4.0L);
#if defined(__i386__) || defined(__x86_64__)
    _FPU_GETCW(control);
    EXPECT_EQ(control & _FPU_EXTENDED, _FPU_EXTENDED);
    volatile long double tiny = 0x1p-60L;
    EXPECT_EQ((1.0L + tiny) - 1.0L, 0x1p-60L);  // would be 0 with a 53-bit mantissa
#endif
    // Restoring the whole saved environment keeps the changed modes from leaking into later tests.
    std::fesetenv(&saved);
}

}  // namespace
}  // namespace ulm
