// The line-input editor: keys go in through the KeyBuffer, and every test checks both the
// variable and the whole page against the page as it was plus the accepted line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "runtime/keyboard.h"
#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::Mode12Test;
using testing::pages_equal;

constexpr std::uint32_t kEnter = 13, kBackspace = 8, kTab = 9, kEscape = 27;
constexpr std::uint32_t kUp = 0x4800, kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700,
                        kEnd = 0x4F00, kInsert = 0x5200, kDelete = 0x5300, kF1 = 0x3B00,
                        kF12 = 0x8600;

std::vector<std::uint32_t> keys_of(const RtString& text) {
    std::vector<std::uint32_t> keys;
    for (char c : text) keys.push_back(static_cast<std::uint8_t>(c));
    return keys;
}

std::uint8_t key_buffer_byte(Runtime& rt, std::size_t offset) {
    return std::atomic_ref<std::uint8_t>(rt.low_memory[offset]).load(std::memory_order_acquire);
}

bool key_buffer_full(Runtime& rt) {
    return KeyBuffer(rt.low_memory).waiting() == KeyBuffer::kCapacity;
}

// The value a single field's text stands for: a prefixed whole number, or the longest numeric
// prefix read by strtof ("", "-", "&" and "." give 0).
float value_of(const RtString& field) {
    if (field.size() >= 2 && field[0] == '&') {
        const int base = (field[1] | 32) == 'h' ? 16 : (field[1] | 32) == 'o' ? 8 : 2;
        return static_cast<float>(std::strtoull(field.c_str() + 2, nullptr, base));
    }
    return std::strtof(field.c_str(), nullptr);  // longest numeric prefix; "" and "&" give 0
}

// `start` with `text` printed at its cursor (and the final line break): what the page must
// show after the input of that text.
std::unique_ptr<ScreenImage> printed_onto(Runtime& rt, const ScreenImage& start,
                                          const RtString& text, bool line_break) {
    std::unique_ptr<ScreenImage> copy = start.clone();
    RuntimeBell bell(rt);
    print_text(*copy, text, false, bell);
    if (line_break) print_text(*copy, RtString(), true, bell);
    return copy;
}

class InputTest : public Mode12Test {
  protected:
    void SetUp() override {
        Mode12Test::SetUp();
        rt.low_memory[lowmem::kKeyBufferHead] = 30;
        rt.low_memory[lowmem::kKeyBufferTail] = 30;
        // Something on every pixel, different on every row, so that a wrong repaint or scroll
        // shows.
        ScreenImage& p = page();
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                p.pixels[y * p.width + x] = static_cast<std::uint8_t>((x / 5 + y * 3 + x * y) % 16);
            }
        }
    }

    // Prints the prompt at (row, col) and remembers the page as the input will find it.
    void prompt_at(int row, int col) {
        locate(rt, row, col, 0, 0, 0, kLocateRow | kLocateColumn);
        print_text(rt, "? ", false);
        start_ = page().clone();
    }

    // Runs `call` (standing in for the program thread) while `keys` are typed. Up to 15 keys
    // fit in the KeyBuffer and are typed first; longer sequences are typed from this thread
    // while `call` runs on a thread of its own.
    void run_typing(const std::vector<std::uint32_t>& keys, const std::function<void()>& call) {
        if (keys.size() <= 15) {
            for (std::uint32_t k : keys) key_down(rt, k);
            call();
            return;
        }
        std::atomic<bool> done{false};
        std::exception_ptr error;
        std::thread program([&] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            done.store(true);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        bool late = false;
        for (std::uint32_t k : keys) {
            while (key_buffer_full(rt) && !done.load()) {
                if (std::chrono::steady_clock::now() > deadline) late = true;
                if (late) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (late || done.load()) break;
            key_down(rt, k);
        }
        while (!done.load() && !late) {
            if (std::chrono::steady_clock::now() > deadline) late = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (late) rt.life.stop_program.store(1);  // let the input return
        program.join();
        if (error) std::rethrow_exception(error);
        ASSERT_FALSE(late) << "the input did not end";
    }

    float type_single(const std::vector<std::uint32_t>& keys, bool line_break = true) {
        float value = -12345.0f;
        rt.input.types[1] = kTypeSingle;
        rt.input.targets[1] = &value;
        run_typing(keys, [&] { input_fields(rt, 1, line_break); });
        rt.input.targets[1] = std::monostate{};
        return value;
    }

    RtString type_string(const std::vector<std::uint32_t>& keys, bool line_break = true) {
        RtString value = "old";
        rt.input.types[1] = kTypeString;
        rt.input.targets[1] = &value;
        run_typing(keys, [&] { input_fields(rt, 1, line_break); });
        rt.input.targets[1] = std::monostate{};
        return value;
    }

    // The page must be the start page plus `shown`, and the cursor where printing left it.
    ::testing::AssertionResult shows(const RtString& shown, bool line_break = true) {
        const std::unique_ptr<ScreenImage> printed = printed_onto(rt, *start_, shown, line_break);
        const ScreenImage& expected = *printed;
        auto same = pages_equal(expected.owned_pixels, page(),
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!same) return same;
        if (page().cursor_col != expected.cursor_col || page().cursor_row != expected.cursor_row ||
            page().pending_wrap != expected.pending_wrap) {
            return ::testing::AssertionFailure()
                   << "cursor at column " << page().cursor_col << " row " << page().cursor_row
                   << " wrap " << int(page().pending_wrap) << ", expected column "
                   << expected.cursor_col << " row " << expected.cursor_row << " wrap "
                   << int(expected.pending_wrap);
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<ScreenImage> start_;
};

// ---------------------------------------------------------------------------------------------
// Single-precision fields
// ---------------------------------------------------------------------------------------------

struct SingleCase {
    const char* name;
    std::vector<std::uint32_t> keys;  // Enter is added
    const char* shown;
    float value;
};

TEST_F(InputTest, SingleFieldKeepsOnlyValidCharacters) {
    const std::vector<SingleCase> cases = {
        {"empty line", {}, "", 0.0f},
        {"negative", keys_of("-500"), "-500", -500.0f},
        {"no digit after a leading zero", keys_of("05"), "0", 0.0f},
        {"negative leading zero", keys_of("-05"), "-0", 0.0f},
        {"second point", keys_of("1.2."), "1.2", 1.2f},
        {"nine digits with a fraction", keys_of("12345678.9"), "12345678.", 12345678.0f},
        {"nine digits without a fraction", keys_of("123456789"), "123456789", 123456789.0f},
        {"magnitude 40", keys_of("1e39"), "1e3", 1000.0f},
        {"largest magnitude, small digits", keys_of("3.4e38"), "3.4e38", 3.4e38f},
        {"largest magnitude, digits too big", keys_of("3.5e38"), "3.5e3", 3500.0f},
        {"hexadecimal", keys_of("&HFF"), "&HFF", 255.0f},
        {"octal and a wrong digit", keys_of("&O778"), "&O77", 63.0f},
        {"binary", keys_of("&b101"), "&b101", 5.0f},
        {"ampersand without a base", keys_of("&G"), "&", 0.0f},
        {"letter removed at once", keys_of("12a3"), "123", 123.0f},
        {"exponent letter alone", keys_of("1e"), "1e", 1.0f},
        {"point at the end", keys_of("12."), "12.", 12.0f},
        {"lone point", keys_of("."), ".", 0.0f},
        {"zero exponent with more digits", keys_of("1e05"), "1e0", 1.0f},
        {"double-precision exponent", keys_of("1d5"), "15", 15.0f},
        {"comma in a one-field answer", keys_of("1,2"), "12", 12.0f},
        {"blank", keys_of(" 7 "), "7", 7.0f},
        {"quoted number", keys_of("\"12\"3"), "\"12\"", 12.0f},
        {"rounds to infinity", keys_of("3.4028236e38"), "3.4028236e3", 3402.8236f},
        {"tab inserts nothing", {'1', kTab, '2'}, "12", 12.0f},
        {"escape refused", {'1', kEscape, '2'}, "12", 12.0f},
        {"backspace on an empty line", {kBackspace, kBackspace, '4'}, "4", 4.0f},
        {"backspace", {'4', '5', kBackspace, '6'}, "46", 46.0f},
        {"ignored control bytes", {'1', 10, 11, 12, 28, 29, 30, 31, '2'}, "12", 12.0f},
        {"movement and function keys",
         {'1', kUp, kLeft, kRight, kHome, kEnd, kInsert, kDelete, kF1, kF12, '2'},
         "12",
         12.0f},
    };
    int row = 1;
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompt_at(row, 1);
        std::vector<std::uint32_t> keys = c.keys;
        keys.push_back(kEnter);
        EXPECT_EQ(type_single(keys), c.value);
        EXPECT_TRUE(shows(c.shown));
        EXPECT_EQ(page().cursor_col, 1);
        row = row % 28 + 1;
    }
}

// The rules of the check itself, without the editor around it.
TEST(CheckSingleField, RangePrecisionAndSyntax) {
    struct Case {
        RtString text;
        bool passes;
    };
    std::vector<Case> cases = {
        {"", true},
        {"-", true},
        {"0", true},
        {"-0", true},
        {"00", false},
        {"0.5", true},
        {".5", true},
        {"-.5", true},
        {".", true},
        {"-.", true},
        {"0.", true},
        {"e", false},
        {"-e", false},
        {"1e", true},
        {"1e+", true},
        {"1e-", true},
        {"1e-0", true},
        {"1e-05", false},
        {"1e5-", false},
        {"1E5", true},
        {"1D", false},
        {"1.2.3", false},
        {"12.e5", false},
        {"0.e1", false},
        {"0.0e5", false},
        {"1.0e5", true},
        {".e1", false},
        {"1 ", false},
        {"--1", false},
        {"1-", false},
        {"&", true},
        {"&-", false},
        {"&H", true},
        {"&hff", true},
        {"&HG", false},
        {"&HFFFFFFFFFFFFFFFF", true},
        {"&H1FFFFFFFFFFFFFFFF", false},
        {"&O1777777777777777777777", true},
        {"&O2000000000000000000000", false},
        {"&O07777777777777777777777", false},
        {"&B1111111111111111111111111111111111111111111111111111111111111111", true},
        {"&B11111111111111111111111111111111111111111111111111111111111111111", false},
        {"&B2", false},
        // Magnitude and the largest single.
        {"1e38", true},
        {"1e39", false},
        {"3e38", true},
        {"4e38", false},
        {"9.99e38", false},
        {"3402823e32", true},
        {"3402824e32", false},
        {"34028234e31", true},
        {"340282346638528859811704183484516925440", true},
        {"340282366920938463463374607431768211455", false},  // rounds to infinity
        {"1000000000000000000000000000000000000000", false},
        // Smallest magnitudes.
        {"1e-45", true},
        {"1.4e-45", true},
        {"1.3e-45", false},
        {"1e-46", false},
        {"0.1e-43", true},
        {"0.05e-43", true},
        {"0.01e-43", true},
        {"0.013e-43", false},
        {"0.01e-44", false},
        // Precision.
        {"1234567.8", true},
        {"1234567.89", false},
        {"12.0", true},
        {"123456789.0", true},
        {"123456789.00", false},
        {"0.12345678", true},
        {"0.123456789", false},
        {"0.000012345678", true},
        {"1.05", true},
        {"1.0000005", true},
        {"1.00000005", false},
    };
    // More than 43 leading fraction zeros fail, even when every digit is a zero.
    const RtString zeros43 = "0." + RtString(43, '0');
    cases.push_back({zeros43, true});
    cases.push_back({zeros43 + "0", false});
    cases.push_back({zeros43 + "1", true});  // 1e-44
    cases.push_back({zeros43 + "01", false});
    for (const Case& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(check_single_field(c.text, value), c.passes) << c.text;
        EXPECT_EQ(value, c.passes ? value_of(c.text) : 0.0f) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// String fields
// ---------------------------------------------------------------------------------------------

struct StringCase {
    const char* name;
    std::vector<std::uint32_t> keys;  // Enter is added
    RtString shown;
    RtString value;
};

TEST_F(InputTest, StringFieldKeepsTheTextAsTyped) {
    const std::vector<StringCase> cases = {
        {"empty line", {}, "", ""},
        {"comma refused", keys_of("a,b"), "ab", "ab"},
        {"quoted comma, nothing after the quote", keys_of("\"a,b\"x"), "\"a,b\"", "a,b"},
        {"open quote at Enter", keys_of("\"ab"), "\"ab", "ab"},
        {"blank before a quote", keys_of(" \"a\""), " \"a\"", " \"a\""},
        {"quote inside a word", keys_of("a\"b"), "a\"b", "a\"b"},
        {"blanks around a letter", keys_of("  s  "), "  s  ", "  s  "},
        {"tab at length 3", {'a', 'b', 'c', kTab, 'd'}, "abc     d", "abc     d"},
        {"tab at length 8",
         {'1', '2', '3', '4', '5', '6', '7', '8', kTab, '9'},
         "12345678        9",
         "12345678        9"},
        {"escape stored",
         {'a', kEscape, 'b'},
         "a\x1b"
         "b",
         "a\x1b"
         "b"},
        {"bell printed, not added", {'a', 7, 'b'}, "ab", "ab"},
        {"ignored control bytes", {'a', 10, 11, 12, 28, 29, 30, 31, 'b'}, "ab", "ab"},
        {"movement and function keys",
         {'a', kUp, kLeft, kHome, kEnd, kDelete, kF1, 'b'},
         "ab",
         "ab"},
        {"zero byte and high bytes",
         {0, 130, 255},
         RtString("\0\x82\xff", 3),
         RtString("\0\x82\xff", 3)},
        {"backspace over a closing quote", {'"', 'a', '"', kBackspace, 'b'}, "\"ab", "ab"},
    };
    int row = 1;
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompt_at(row, 1);
        std::vector<std::uint32_t> keys = c.keys;
        keys.push_back(kEnter);
        EXPECT_EQ(type_string(keys), c.value);
        EXPECT_TRUE(shows(c.shown));
        row = row % 28 + 1;
    }
}

TEST_F(InputTest, EveryByteValueTypedInOrder) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t k = 0; k < 256; ++k) {
        if (k != kEnter) keys.push_back(k);
    }
    keys.push_back(kEnter);

    // String field: 6 is taken back by the Backspace (8), the Tab (9) at length 6 gives two
    // blanks, the comma is refused and the ignored bytes leave nothing.
    RtString expected;
    for (int k = 0; k <= 5; ++k) expected.push_back(static_cast<char>(k));
    expected += "  ";
    for (int k = 14; k <= 27; ++k) expected.push_back(static_cast<char>(k));
    for (int k = 32; k <= 255; ++k) {
        if (k != ',') expected.push_back(static_cast<char>(k));
    }
    prompt_at(3, 70);
    EXPECT_EQ(type_string(keys), expected);
    EXPECT_TRUE(shows(expected));

    // Single field: the double quote opens a quoted field, then only "&" and the "B" of "&B"
    // fit; every other byte is refused.
    prompt_at(page().cursor_row, 1);
    EXPECT_EQ(type_single(keys), 0.0f);
    EXPECT_TRUE(shows("\"&B"));
}

TEST_F(InputTest, EveryTwoByteKeyIsDiscarded) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t scan = 1; scan < 256; ++scan) keys.push_back(scan << 8);
    keys.push_back('7');
    keys.push_back(kEnter);
    prompt_at(5, 1);
    EXPECT_EQ(type_single(keys), 7.0f);
    EXPECT_TRUE(shows("7"));
}

// ---------------------------------------------------------------------------------------------
// Taking characters back across wraps and scrolls
// ---------------------------------------------------------------------------------------------

TEST_F(InputTest, BackspaceAfterWrapRestoresTheRowBelow) {
    prompt_at(10, 75);  // the line starts on column 77
    std::vector<std::uint32_t> keys = keys_of("abcdefghij");
    for (int i = 0; i < 5; ++i) keys.push_back(kBackspace);
    keys.push_back(kEnter);
    EXPECT_EQ(type_string(keys), "abcde");
    EXPECT_TRUE(shows("abcde"));
}

TEST_F(InputTest, BackspaceAfterScrollRestoresThePageBeforeTheScroll) {
    prompt_at(29, 75);  // columns 77 to 80 hold four characters, the fifth scrolls
    std::vector<std::uint32_t> keys = keys_of("12345");
    keys.push_back(kBackspace);
    keys.push_back(kEnter);
    EXPECT_EQ(type_single(keys, false), 1234.0f);
    EXPECT_TRUE(shows("1234", false));
    // Nothing scrolled: the rows above are the start page's.
    EXPECT_TRUE(std::equal(start_->pixels, start_->pixels + 28 * 16 * 640, page().pixels));
}

// A cursor held on column 80 must stay in step with the repaint: the next character after a
// take-back goes where the line continues, not over its last character.
TEST_F(InputTest, TakeBackAcrossTheLastColumn) {
    prompt_at(12, 77);  // line starts on column 79
    EXPECT_EQ(type_single({'1', '2', 'x', '3', kEnter}), 123.0f);
    EXPECT_TRUE(shows("123"));

    prompt_at(page().cursor_row, 77);
    EXPECT_EQ(type_string({'a', 'b', 'c', kBackspace, 'd', kEnter}), "abd");
    EXPECT_TRUE(shows("abd"));

    prompt_at(page().cursor_row, 77);
    EXPECT_EQ(type_string({'a', 'b', 'c', kBackspace, kBackspace, 'd', 'e', kEnter}), "ade");
    EXPECT_TRUE(shows("ade"));

    // The bell at a held cursor neither moves it nor scrolls.
    prompt_at(29, 77);
    EXPECT_EQ(type_string({'a', 'b', 7, kEnter}, false), "ab");
    EXPECT_TRUE(shows("ab", false));
    EXPECT_EQ(page().pending_wrap, 1);

    // A prompt that itself ends on column 80: the line starts on the next row.
    prompt_at(29, 79);
    ASSERT_EQ(page().pending_wrap, 1);
    EXPECT_EQ(type_single({'9', 'z', kBackspace, '8', kEnter}), 8.0f);
    EXPECT_TRUE(shows("8"));
}

TEST_F(InputTest, LongLineWrapsAndScrollsManyTimes) {
    // 2,000 characters from 500 keys (a Tab feeds up to eight blanks), then Backspaces and more
    // text, from row 20: the line covers 25 rows and the page scrolls 16 times.
    std::vector<std::uint32_t> keys;
    RtString expected;
    for (int i = 0; i < 250; ++i) {
        const char c = static_cast<char>('A' + i % 26);
        keys.push_back(static_cast<std::uint8_t>(c));
        expected.push_back(c);
        keys.push_back(kTab);
        expected.append(8 - expected.size() % 8, ' ');
    }
    for (int i = 0; i < 20; ++i) keys.push_back(kBackspace);
    expected.resize(expected.size() - 20);
    for (const char c : RtString("end,\"of\" line")) keys.push_back(static_cast<std::uint8_t>(c));
    expected += "end\"of\" line";
    keys.push_back(kEnter);

    set_color(rt, 14, 1, 0, kColorForeground | kColorBackground);
    prompt_at(20, 40);
    EXPECT_EQ(type_string(keys), expected);
    EXPECT_TRUE(shows(expected));

    // A single field after a long run of refused blanks: each one repaints the page.
    std::vector<std::uint32_t> tabs = {'5'};
    for (int i = 0; i < 100; ++i) tabs.push_back(kTab);
    tabs.push_back('6');
    tabs.push_back(kEnter);
    prompt_at(page().cursor_row, 78);
    EXPECT_EQ(type_single(tabs), 56.0f);
    EXPECT_TRUE(shows("56"));
}

// ---------------------------------------------------------------------------------------------
// The call around the editing
// ---------------------------------------------------------------------------------------------

TEST_F(InputTest, RestoresPageRolesAndDisplayState) {
    const std::unique_ptr<ScreenImage> other = page().clone();
    rt.pages.read_page = other.get();
    page().cursor_visible = 0;
    rt.present.auto_display.store(AutoDisplay::OnRequest);
    prompt_at(4, 1);
    EXPECT_EQ(type_single({'2', kEnter}), 2.0f);
    EXPECT_EQ(rt.pages.read_page, other.get());
    EXPECT_EQ(rt.pages.write_page, &page());
    EXPECT_EQ(page().cursor_visible, 0);
    // No frame_thread here to build the one forced frame: it stays requested.
    EXPECT_EQ(rt.present.auto_display.load(), AutoDisplay::LastFrame);

    rt.present.auto_display.store(AutoDisplay::Automatically);
    EXPECT_EQ(type_single({'3', kEnter}), 3.0f);
    EXPECT_EQ(rt.present.auto_display.load(), AutoDisplay::Automatically);
}

TEST_F(InputTest, PendingErrorReturnsAtOnce) {
    prompt_at(4, 1);
    raise_error(rt, 5);
    key_down(rt, '1');
    key_down(rt, kEnter);
    float value = 42.0f;
    rt.input.types[1] = kTypeSingle;
    rt.input.targets[1] = &value;
    input_fields(rt, 1, true);
    EXPECT_EQ(value, 42.0f);
    EXPECT_TRUE(pages_equal(start_->owned_pixels, page(), "pending"));
    EXPECT_EQ(page().cursor_col, start_->cursor_col);
    EXPECT_EQ(key_buffer_byte(rt, lowmem::kKeyBufferHead), 30);  // no key taken
}

TEST_F(InputTest, BadFieldTablesRaiseFiveAndChangeNothing) {
    float number = 42.0f;
    RtString text = "keep";
    struct Case {
        const char* name;
        std::int32_t count;
        TypeCode type;
        InputTarget target;
    };
    const Case cases[] = {
        {"no field", 0, kTypeSingle, &number},
        {"too many fields", kMaxInputFields + 1, kTypeSingle, &number},
        {"string code, number target", 1, kTypeString, &number},
        {"single code, string target", 1, kTypeSingle, &text},
        {"double precision", 1, 536870976, &number},
        {"no target", 1, kTypeSingle, std::monostate{}},
        {"null target", 1, kTypeString, static_cast<RtString*>(nullptr)},
    };
    prompt_at(4, 1);
    key_down(rt, '1');
    key_down(rt, kEnter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt.errors.pending_error.store(0);
        for (int f = 1; f <= kMaxInputFields; ++f) {
            rt.input.types[f] = kTypeSingle;
            rt.input.targets[f] = &number;
        }
        rt.input.types[1] = c.type;
        rt.input.targets[1] = c.target;
        input_fields(rt, c.count, true);
        EXPECT_EQ(rt.errors.pending_error.load(), 5);
        EXPECT_EQ(number, 42.0f);
        EXPECT_EQ(text, "keep");
        EXPECT_TRUE(pages_equal(start_->owned_pixels, page(), "badtables"));
    }
    EXPECT_EQ(key_buffer_byte(rt, lowmem::kKeyBufferHead), 30);
    for (auto& t : rt.input.targets) t = std::monostate{};
}

TEST_F(InputTest, TwoFieldsSplitAtTheComma) {
    float first = -1.0f, second = -1.0f;
    rt.input.types[1] = kTypeSingle;
    rt.input.targets[1] = &first;
    rt.input.types[2] = kTypeSingle;
    rt.input.targets[2] = &second;
    prompt_at(6, 1);
    // "12,7" then back over the comma: the second field no longer exists and holds nothing.
    run_typing({'1', '2', ',', '7', kBackspace, kBackspace, '3', ',', ',', '4', kEnter},
               [&] { input_fields(rt, 2, true); });
    EXPECT_EQ(first, 123.0f);
    EXPECT_EQ(second, 4.0f);
    EXPECT_TRUE(shows("123,4"));

    prompt_at(page().cursor_row, 1);
    run_typing({'5', ',', '7', kBackspace, kBackspace, kEnter}, [&] { input_fields(rt, 2, true); });
    EXPECT_EQ(first, 5.0f);
    EXPECT_EQ(second, 0.0f);
    rt.input.targets[1] = rt.input.targets[2] = std::monostate{};
}

// A stop request met while waiting: the call returns at once with the key unused, leaving the
// cursor drawn, the variable reset and the display state as the input set it.
TEST_F(InputTest, StopRequestReturnsAtOnce) {
    rt.present.auto_display.store(AutoDisplay::OnRequest);
    prompt_at(8, 20);
    rt.life.stop_program.store(1);
    key_down(rt, '5');
    key_down(rt, kEnter);
    float value = 42.0f;
    rt.input.types[1] = kTypeSingle;
    rt.input.targets[1] = &value;
    input_fields(rt, 1, true);
    rt.input.targets[1] = std::monostate{};
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(rt.present.auto_display.load(), AutoDisplay::Automatically);
    EXPECT_EQ(page().cursor_visible, 1);
    EXPECT_EQ(key_buffer_byte(rt, lowmem::kKeyBufferHead), 32);  // one key read, Enter left

    // The steady cursor: the 8 x 16 cell at the cursor with every colour c turned into 15 - c.
    std::vector<std::uint8_t> expected = start_->owned_pixels;
    const int x0 = (start_->cursor_col - 1) * 8, y0 = (start_->cursor_row - 1) * 16;
    for (int y = y0; y < y0 + 16; ++y) {
        for (int x = x0; x < x0 + 8; ++x) expected[y * 640 + x] ^= 15;
    }
    EXPECT_TRUE(pages_equal(expected, page(), "stopped"));
}

// The wait for a key pauses 10 ms before every look at the keyboard, found a key or not, so that
// a prompt nobody answers leaves the processor alone; a Tab's spaces come without pauses.
TEST_F(InputTest, EveryLookAtTheKeyboardComesAfterATenMillisecondPause) {
    prompt_at(5, 1);
    // The keyboard stays empty for the first four looks; then one key a look.
    const std::vector<std::uint32_t> later = {'7', kTab, 'x', kEnter};
    std::size_t typed = 0;
    sleeper.on_sleep = [&](int) {
        if (sleeper.pauses.load() > 4 && typed < later.size()) key_down(rt, later[typed++]);
    };
    EXPECT_EQ(type_string({}), "7       x");
    EXPECT_TRUE(shows("7       x"));
    EXPECT_EQ(sleeper.pauses.load(), 4 + 4);
    EXPECT_EQ(sleeper.total_ms.load(), 10 * (4 + 4));
}

// ---------------------------------------------------------------------------------------------
// Random typing
// ---------------------------------------------------------------------------------------------

// The line the editor must end with: each character stays when the line with it still splits
// into one field that passes its check.
bool line_passes(const RtString& line, bool single) {
    RtString field;
    int quote = 0;
    bool at_start = true;
    for (const char c : line) {
        if (c == ',' && quote != 1) return false;
        if (c == '"' && at_start) {
            quote = 1;
        } else if (c == '"' && quote == 1) {
            quote = 2;
        } else if (quote == 2) {
            return false;
        } else {
            field.push_back(c);
        }
        at_start = false;
    }
    float unused;
    return !single || check_single_field(field, unused);
}

RtString expected_line(const std::vector<std::uint32_t>& keys, bool single) {
    RtString line;
    auto offer = [&](char c) {
        if (line_passes(line + c, single)) line.push_back(c);
    };
    for (const std::uint32_t k : keys) {
        if (k > 255) continue;
        switch (k) {
            case kEnter:
                return line;
            case kBackspace:
                if (!line.empty()) line.pop_back();
                break;
            case kTab:
                for (std::size_t n = 8 - line.size() % 8; n > 0; --n) offer(' ');
                break;
            default: {
                // The bell, line feed, home, form feed and the four cursor bytes leave the line.
                const bool ignored = k == 7 || (k >= 10 && k <= 12) || (k >= 28 && k <= 31);
                if (!ignored) offer(static_cast<char>(k));
            }
        }
    }
    return line;
}

// The field's text: the line without its quotes.
RtString field_of(const RtString& line) {
    RtString field;
    bool at_start = true;
    int quote = 0;
    for (const char c : line) {
        if (c == '"' && (at_start || quote == 1)) {
            quote = at_start ? 1 : 2;
        } else {
            field.push_back(c);
        }
        at_start = false;
    }
    return field;
}

TEST_F(InputTest, RandomTypingKeepsPageAndVariableInStep) {
    // 90 lines of 1 to 40 keys (about 1,900 keys in all); the runtime's pauses are only counted.
    std::mt19937 rng(20260318);
    const std::vector<std::uint32_t> number_keys = {
        '0', '1', '2', '3',  '4',        '5',        '6',     '7', '8', '9', '0', '1', '9', '.',
        '.', '-', '-', '+',  'e',        'E',        'd',     '&', 'H', 'h', 'O', 'B', 'F', 'a',
        ',', '"', ' ', kTab, kBackspace, kBackspace, kEscape, kUp, kF1, 0,   10,  12,  29,  200};
    auto random_key = [&](bool single) -> std::uint32_t {
        const int r = static_cast<int>(rng() % 1000);
        if (r < 3) return 7;  // the bell pauses 250 ms: rare
        if (single) return number_keys[rng() % number_keys.size()];
        if (r < 80) return kBackspace;
        if (r < 110) return kTab;
        if (r < 160) return '"';
        if (r < 200) return ',';
        if (r < 220) return kLeft;
        return rng() % 256;  // any byte, Enter excepted below
    };
    const std::int32_t rows[] = {1, 10, 28, 29, 29};
    for (int round = 0; round < 90; ++round) {
        const bool single = round % 2 == 0;
        SCOPED_TRACE("round " + std::to_string(round));
        // Prompts near the right edge, some ending exactly on column 80, some on row 29.
        prompt_at(rows[rng() % 5], 50 + static_cast<int>(rng() % 30));
        std::vector<std::uint32_t> keys;
        const int length = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) {
            std::uint32_t k = random_key(single);
            if (k == kEnter) k = 'x';
            keys.push_back(k);
        }
        keys.push_back(kEnter);
        const RtString line = expected_line(keys, single);
        if (single) {
            const float value = type_single(keys);
            EXPECT_EQ(value, value_of(field_of(line))) << line;
        } else {
            EXPECT_EQ(type_string(keys), field_of(line));
        }
        ASSERT_TRUE(shows(line)) << line;
    }
}

}  // namespace
}  // namespace ulm
