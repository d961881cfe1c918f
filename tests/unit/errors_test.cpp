// Runtime errors: the pending error, the message table, the error dialog and critical errors.
#include <string>

#include "runtime/text.h"
#include "test_support.h"

namespace ulm {
namespace {

using testing::ProcessExit;
using testing::RuntimeTest;

// Fixture for the runtime error tests; every test starts with a program path, and the loops that
// call renew_runtime set the path again before raising.
class ErrorsTest : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Dialog titles use only the part after the last separator, so this path shows as
        // 'clock.exe'.
        rt.process.args = {"/opt/ulm/bin/clock.exe"};
    }
    // Zero means no error is pending, which is the state after the error dialog is answered Yes.
    std::int32_t pending() { return rt.errors.pending_error.load(); }
    // Runs f, which must end the process; returns the exit code.
    template <typename F>
    int exit_code_of(F f) {
        // A process end shows up here as a thrown ProcessExit, so the test gets the exit code
        // instead of the test binary ending.
        try {
            f();
        } catch (const ProcessExit& e) {
            return e.code;
        }
        // Reached only when f returned normally; -1 differs from the code 0 that every critical
        // case here expects.
        ADD_FAILURE() << "the process did not end";
        return -1;
    }
};

TEST_F(ErrorsTest, FirstErrorOfAStatementIsKept) {
    EXPECT_EQ(rt.life.pending_event.load(), 0);
    // Raising sets pending_event from 0 to 1 as well as storing the number.
    raise_error(rt, 9);
    EXPECT_EQ(pending(), 9);
    EXPECT_EQ(rt.life.pending_event.load(), 1);
    // These later errors are dropped, so the first number, 9, stays pending.
    raise_error(rt, 5);
    raise_error(rt, 6);
    EXPECT_EQ(pending(), 9);
    // The operations that fail later in the same statement leave no trace either.
    RtString s = str_concat(rt, str_char(rt, 256), "x");
    // While an error is pending, both calls give the empty string, and the pending number is still
    // 9.
    EXPECT_EQ(s, "");
    EXPECT_EQ(pending(), 9);
}

TEST_F(ErrorsTest, ZeroOrNegativeNumbersBecomeFive) {
    for (std::int32_t n : {0, -1, -5, std::numeric_limits<std::int32_t>::min()}) {
        // Cleared before each raise, because under the first-error rule a 5 left from the last
        // round would hide the result.
        rt.errors.pending_error = 0;
        raise_error(rt, n);
        EXPECT_EQ(pending(), 5) << n;
    }
}

// Gaps in the table and numbers past 315 give 'Unprintable error'; 11 is one of them here, even
// though its critical form below says 'Division by zero'.
TEST(ErrorMessage, CoversTheTableAndNothingElse) {
    struct Case {
        std::int32_t n;
        const char* text;
    };
    const Case cases[] = {
        {0, "No error"},
        {1, "NEXT without FOR"},
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {10, "Duplicate definition"},
        {11, "Unprintable error"},
        {12, "Illegal in direct mode"},
        {15, "Unprintable error"},
        {16, "String formula too complex"},
        {28, "Unprintable error"},
        {69, "Communication-buffer overflow"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {77, "Unprintable error"},
        {257, "Unprintable error"},
        {258, "Invalid handle"},
        {299, "Unprintable error"},
        {300, "Memory region out of range"},
        {314, "_ASSERT failed"},
        {315, "_ASSERT failed (check console for description)"},
        {316, "Unprintable error"},
        {-1, "Unprintable error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(error_message(c.n), c.text) << c.n;
}

TEST_F(ErrorsTest, DialogTitleAndBodyAndYesClearsTheError) {
    raise_error(rt, 5);
    // The line number is set after the raise and read only when the dialog builds its text.
    rt.errors.error_line = 64;
    show_error_dialog(rt);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Unhandled Error #5 - clock.exe");
    EXPECT_EQ(boxes.shown[0].text, "Line: 64 (in main module)\nIllegal function call\nContinue?");
    EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::YesNo);
    // No answer is queued, yet the dialog still clears the pending error.
    EXPECT_EQ(pending(), 0);
    // The program goes on: the next statement's operations work again.
    EXPECT_EQ(str_char(rt, 65), "A");
}

TEST_F(ErrorsTest, UnlistedNumberIsUnprintableAndAFailedBoxCountsAsYes) {
    boxes.answers = {BoxAnswer::Failed};
    raise_error(rt, 15);
    // The largest 32-bit unsigned value is printed in full, with no sign and no wrap.
    rt.errors.error_line = 4294967295u;
    show_error_dialog(rt);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Unhandled Error #15 - clock.exe");
    EXPECT_EQ(boxes.shown[0].text,
              "Line: 4294967295 (in main module)\nUnprintable error\nContinue?");
    EXPECT_EQ(pending(), 0);
}

// Where no box can be shown (no display connection, no memory for one), a critical error still
// says what ended the program: one line on standard error. A box that was shown writes nothing.
TEST_F(ErrorsTest, CriticalErrorWithoutABoxEndsWithOneLine) {
    struct Case {
        std::int32_t n;
        bool box_fails;
        bool at_statement_end;
        const char* line;
    };
    // From the rows: 518 prints as #18, 11 prints no number, and 300 carries the dialog's title
    // with the program name; when the box works, nothing reaches standard error.
    const Case cases[] = {
        {518, true, false, "clock.exe: Critical Error #18: Out of memory\n"},
        {11, true, false, "clock.exe: Critical Error: Division by zero\n"},
        {300, true, true,
         "clock.exe: Critical Error #300 - clock.exe: Memory region out of range\n"},
        {518, false, false, ""},
        {300, false, true, ""},
    };
    for (const Case& c : cases) {
        renew_runtime();
        rt.process.args = {"/opt/ulm/bin/clock.exe"};
        // A queued Failed answer is how these cases make the box fail.
        if (c.box_fails) boxes.answers = {BoxAnswer::Failed};
        ::testing::internal::CaptureStderr();
        const int code = exit_code_of([&] {
            raise_error(rt, c.n);
            rt.errors.error_line = 7;
            // 300 becomes critical only when the statement's dialog runs, so only those rows call
            // it.
            if (c.at_statement_end) show_error_dialog(rt);
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.n;
        // Every critical end, with or without a box, exits with code 0.
        EXPECT_EQ(code, 0) << c.n;
    }
}

TEST_F(ErrorsTest, ProgramNameIsCutAfterTheLastSeparator) {
    struct Case {
        std::vector<std::string> args;
        const char* title;
    };
    // Both '/' and '\' count as separators, and only the first argument is used; a trailing
    // separator or no arguments at all give an empty name.
    const Case cases[] = {
        {{"C:\\ulm\\clock.exe"}, "Unhandled Error #6 - clock.exe"},
        {{"dir/sub\\x.exe", "ignored"}, "Unhandled Error #6 - x.exe"},
        {{"a\\b/ulmclock"}, "Unhandled Error #6 - ulmclock"},
        {{"ulmclock"}, "Unhandled Error #6 - ulmclock"},
        {{"dir/"}, "Unhandled Error #6 - "},
        {{}, "Unhandled Error #6 - "},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        rt.process.args = c.args;
        raise_error(rt, 6);
        show_error_dialog(rt);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, c.title);
    }
}

TEST_F(ErrorsTest, ErrorsThreeHundredToThreeFifteenEndTheProgramAfterTheirBox) {
    struct Case {
        std::int32_t n;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {300, "Critical Error #300 - clock.exe",
         "Line: 7 (in main module)\nMemory region out of range"},
        {315, "Critical Error #315 - clock.exe",
         "Line: 7 (in main module)\n_ASSERT failed (check console for description)"},
    };
    for (const Case& c : cases) {
        renew_runtime();
        rt.process.args = {"clock.exe"};
        boxes.shown.clear();
        raise_error(rt, c.n);  // not critical when raised: it waits for the statement's end
        EXPECT_EQ(pending(), c.n);
        EXPECT_TRUE(boxes.shown.empty());
        rt.errors.error_line = 7;
        // The box is shown first, with only an OK button and no 'Continue?' line, and then the
        // process ends.
        EXPECT_EQ(exit_code_of([&] { show_error_dialog(rt); }), 0) << c.n;
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, c.title);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::Ok);
    }
    // Their neighbours are ordinary errors.
    for (std::int32_t n : {299, 316}) {
        // 299 and 316 still get the Yes/No dialog and are cleared afterwards.
        renew_runtime();
        boxes.shown.clear();
        raise_error(rt, n);
        show_error_dialog(rt);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::YesNo) << n;
        EXPECT_EQ(pending(), 0);
    }
}

TEST_F(ErrorsTest, CriticalErrorsShowTheirBoxAndEndTheProcess) {
    struct Case {
        std::int32_t n;
        const char* title;
        const char* text;
    };
    // 257 shows #1, which is 257 - 256, while 502, 510 and 518 show n - 500; 11 and 256 show no
    // number.
    const Case cases[] = {
        {11, "Critical Error", "Division by zero"},   {256, "Critical Error", "Out of stack space"},
        {257, "Critical Error #1", "Out of memory"},  {502, "Critical Error #2", "Out of memory"},
        {510, "Critical Error #10", "Out of memory"}, {518, "Critical Error #18", "Out of memory"},
    };
    for (const Case& c : cases) {
        // A pending ordinary error does not hold back a critical one, so the first-error rule does
        // not shield it.
        for (bool other_error_pending : {false, true}) {
            renew_runtime();
            boxes.shown.clear();
            if (other_error_pending) raise_error(rt, 5);
            EXPECT_EQ(exit_code_of([&] { raise_error(rt, c.n); }), 0) << c.n;
            ASSERT_EQ(boxes.shown.size(), 1u) << c.n;
            EXPECT_EQ(boxes.shown[0].title, c.title);
            EXPECT_EQ(boxes.shown[0].text, c.text);
            EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::Ok);
        }
    }
    // Just outside those ranges, 255, 501 and 519 stay ordinary pending errors and show no box.
    for (std::int32_t n : {255, 501, 519}) {
        renew_runtime();
        boxes.shown.clear();
        raise_error(rt, n);
        EXPECT_EQ(pending(), n);
        EXPECT_TRUE(boxes.shown.empty()) << n;
    }
}

}  // namespace
}  // namespace ulm
