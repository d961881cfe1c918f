// The whole clock program on the headless host: keys in, screen out, exit code at the end.
#include <string>

#include "clock/clock.h"
#include "host.h"

namespace ulm {
namespace {

using testing::HeadlessHost;

class ClockProgramTest : public ::testing::Test {
  protected:
    // The host's calendar starts on 18 March 2026 at 12:00 (local time = UTC).
    HeadlessHost host;

    void SetUp() override { host.start(&run_clock); }

    void answer(const std::string& text) { ASSERT_TRUE(host.answer(text)) << text; }
    bool shows(int row, int col, const std::string& text) {
        return host.wait_for_text(row, col, text);
    }
    std::string row(int r, int col, int length) { return host.screen_text(r, col, length); }

    void pass_introduction() {
        ASSERT_TRUE(shows(29, 10, "Tiper la touche *Enter* pour d\x82marrer? "));
        answer("");
    }
    // Year, month, day and time; empty answers keep the defaults.
    void enter_epoch(const std::string& year, const std::string& month, const std::string& day,
                     const std::string& time) {
        ASSERT_TRUE(shows(2, 10,
                          "Ann\x82"
                          "e AAAA (- pour avant JC) ("));
        answer(year);
        ASSERT_TRUE(host.wait_until([&] { return row(5, 10, 4) == "Mois"; }));
        answer(month);
        ASSERT_TRUE(host.wait_until([&] { return row(7, 10, 4) == "Jour"; }));
        answer(day);
        ASSERT_TRUE(shows(9, 10, "Heure GMT HH:MM (13:00)? "));
        answer(time);
    }
    void confirm_and_show() {
        ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = continuer? "));
        answer("");
        ASSERT_TRUE(shows(29, 2,
                          "N = nouvel entr\x82"
                          "e, A = animation vers prochaine \x82"
                          "clipse? "));
    }
    void expect_exit_after_closing_message() {
        ASSERT_TRUE(shows(30, 1, "Press any key to continue"));
        host.press('x');
        EXPECT_EQ(host.wait_for_exit(), 0);
    }
};

TEST_F(ClockProgramTest, IntroductionThenTodaysDefaultsThenThePicture) {
    ASSERT_TRUE(shows(29, 10, "Tiper la touche *Enter* pour d\x82marrer? "));
    EXPECT_EQ(row(1, 10, 64),
              "Ce programme est une simulation de l'horloge astronomique situ\x82"
              "e");
    EXPECT_EQ(row(4, 10, 51), "Web: astrouhr.telebus.de/geschichte/geschichte.html");
    EXPECT_EQ(row(27, 10, 38), "du pass\x82 ou \x85 venir. Amusez vous bien!");
    EXPECT_EQ(row(28, 1, 80), std::string(80, ' '));
    EXPECT_EQ(row(1, 1, 9), std::string(9, ' '));
    answer("5");  // a number instead of Enter alone starts the program the same way

    ASSERT_TRUE(shows(2, 10,
                      "Ann\x82"
                      "e AAAA (- pour avant JC) ( 2026 ); ? "));
    EXPECT_EQ(row(1, 1, 80), std::string(80, ' '));  // the page was cleared
    answer("");
    ASSERT_TRUE(shows(3, 10,
                      "Ce n'est pas une ann\x82"
                      "e bisextile"));
    ASSERT_TRUE(shows(5, 10, "Mois MM ( 3 )? "));
    answer("");
    ASSERT_TRUE(shows(7, 10, "Jour JJ ( 18 )? "));
    answer("");
    ASSERT_TRUE(shows(9, 10, "Heure GMT HH:MM (13:00)? "));
    answer("");
    confirm_and_show();
    EXPECT_EQ(row(3, 1, 11), " 18. 3.2026");
    EXPECT_EQ(row(4, 1, 6), " 13: 0");
    EXPECT_EQ(row(2, 2, 27), std::string(kAttribution));
}

TEST_F(ClockProgramTest, ReferenceInstantShowsThePartialSolarEclipse) {
    pass_introduction();
    enter_epoch("2015", "3", "20", "09:45");
    confirm_and_show();
    EXPECT_EQ(row(3, 1, 11), " 20. 3.2015");
    EXPECT_EQ(row(4, 1, 6), "  9:45");
    EXPECT_EQ(row(6, 2, 16),
              " \x82"
              "clipse solaire");
    EXPECT_EQ(row(7, 1, 10), " partielle");
}

TEST_F(ClockProgramTest, LeapYearMessagesAndNewEntriesStartAfresh) {
    pass_introduction();
    struct Case {
        const char* year;
        bool leap;
    };
    for (Case c : {Case{"-500", false}, Case{"-1", true}, Case{"1900", false}, Case{"2000", true},
                   Case{"2024", true}}) {
        ASSERT_TRUE(shows(2, 10,
                          "Ann\x82"
                          "e AAAA (- pour avant JC) ( 2026 ); ? "))
            << c.year;
        answer(c.year);
        ASSERT_TRUE(shows(3, 10,
                          c.leap ? "C'est une ann\x82"
                                   "e bisextile"
                                 : "Ce n'est pas une ann\x82"
                                   "e bisextile"))
            << c.year;
        answer("");
        answer("");
        answer("");
        confirm_and_show();
        answer("n");  // back to a cleared dialog with today's defaults
    }
}

TEST_F(ClockProgramTest, MonthAboveTwelveIsAskedAgainDayAboveThirtyOneKeepsTheDefault) {
    pass_introduction();
    ASSERT_TRUE(shows(2, 10,
                      "Ann\x82"
                      "e AAAA"));
    answer("2023");
    ASSERT_TRUE(shows(5, 10, "Mois MM ( 3 )? "));
    answer("13");
    ASSERT_TRUE(shows(7, 10, "Mois MM ( 3 )? "));  // two rows down, today's month again
    answer("0");                                   // keeps the default
    ASSERT_TRUE(shows(9, 10, "Jour JJ ( 18 )? "));
    answer("45");
    ASSERT_TRUE(shows(11, 10, "Heure GMT HH:MM (13:00)? "));
    answer("");
    confirm_and_show();
    EXPECT_EQ(row(3, 1, 11), " 18. 3.2023");
}

TEST_F(ClockProgramTest, TimeAnswers) {
    pass_introduction();
    struct Case {
        const char* typed;
        const char* shown_date;
        const char* shown_time;
    };
    // The hour is the first one or two characters, the minutes the last two.
    for (Case c :
         {Case{"12:30", " 18. 3.2026", " 12:30"}, Case{"9:30", " 18. 3.2026", "  9:30"},
          Case{"1230", " 18. 3.2026", "  1:30"}, Case{"12.30", " 18. 3.2026", " 12:30"},
          Case{"12:30:45", " 18. 3.2026", " 12:45"}, Case{"12:30 ", " 18. 3.2026", " 12: 0"},
          Case{" 9:30", " 18. 3.2026", "  9:30"}, Case{"23:60", " 19. 3.2026", " 24: 0"},
          Case{"24:00", " 19. 3.2026", " 24: 0"}}) {
        enter_epoch("", "", "", c.typed);
        confirm_and_show();
        EXPECT_EQ(row(3, 1, 11), c.shown_date) << c.typed;
        EXPECT_EQ(row(4, 1, 6), c.shown_time) << c.typed;
        answer("N");
    }
}

TEST_F(ClockProgramTest, BadTimesAreAskedAgain) {
    pass_introduction();
    enter_epoch("", "", "", "12:5");  // too short with a colon third: a format warning
    ASSERT_TRUE(shows(11, 10, "attention au format!"));
    ASSERT_TRUE(shows(13, 10, "Heure GMT HH:MM (13:00)? "));
    answer("123");
    ASSERT_TRUE(shows(15, 10, "attention au format!"));
    ASSERT_TRUE(shows(17, 10, "Heure GMT HH:MM (13:00)? "));
    answer("25:00");  // out of range: asked again without a word
    ASSERT_TRUE(shows(19, 10, "Heure GMT HH:MM (13:00)? "));
    answer("-1:00");
    ASSERT_TRUE(shows(21, 10, "Heure GMT HH:MM (13:00)? "));
    answer("08:15");
    confirm_and_show();
    EXPECT_EQ(row(4, 1, 6), "  8:15");
}

TEST_F(ClockProgramTest, StopAtTheConfirmation) {
    pass_introduction();
    enter_epoch("", "", "", "");
    ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = continuer? "));
    answer("s");
    expect_exit_after_closing_message();
}

TEST_F(ClockProgramTest, AnimationStopsAtEclipsesForwards) {
    pass_introduction();
    enter_epoch("2015", "3", "20", "09:45");
    confirm_and_show();
    answer("a");
    ASSERT_TRUE(shows(2, 1, " + = avenir, - = pass\x82"));
    answer("+");
    // Half an hour on, the new moon is still within half a degree: the first stop.
    ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = weiter? "));
    EXPECT_EQ(row(4, 1, 6), " 10:15");
    EXPECT_EQ(row(5, 1, 16),
              " \x82"
              "clipse solaire");
    EXPECT_EQ(row(6, 1, 10), " partielle");
    answer("");
    // The next full moon near a node: the total lunar eclipse of 4 April 2015.
    ASSERT_TRUE(host.wait_until([&] {
        return row(5, 1, 16) ==
               " \x82"
               "clipse lunaire";
    }));
    ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = weiter? "));
    EXPECT_EQ(row(3, 1, 11), "  4. 4.2015");
    answer("x");  // anything but Enter ends the program
    expect_exit_after_closing_message();
}

TEST_F(ClockProgramTest, AnimationBackwardsShowsFullHoursAsFullHours) {
    pass_introduction();
    // Half an hour after the new moon: stepping back passes it at 10:00 and 9:30.
    enter_epoch("2015", "3", "20", "10:30");
    confirm_and_show();
    answer("");  // an empty choice starts the animation too
    ASSERT_TRUE(shows(2, 1, " + = avenir, - = pass\x82"));
    answer("-");
    ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = weiter? "));
    // A hair before 10:00 after a step back of 0.5 / 24 in single; shown as the full hour.
    EXPECT_EQ(row(4, 1, 6), " 10: 0");
    answer("");
    ASSERT_TRUE(host.wait_until([&] { return row(4, 1, 6) == "  9:30"; }));
    ASSERT_TRUE(shows(29, 2, "S = STOP, ENTER = weiter? "));
    answer("S");
    expect_exit_after_closing_message();
}

TEST_F(ClockProgramTest, EnterPausesTheAnimation) {
    pass_introduction();
    enter_epoch("", "", "", "");
    confirm_and_show();
    answer("A");
    ASSERT_TRUE(shows(2, 1, " + = avenir, - = pass\x82"));
    answer("+");
    ASSERT_TRUE(host.wait_until([&] { return row(4, 1, 6) != " 13: 0"; }));
    host.press_enter();
    ASSERT_TRUE(shows(29, 2, "A = animation, S = Stop          ? "));
    answer("a");  // resumes
    host.press_enter();
    ASSERT_TRUE(shows(29, 2, "A = animation, S = Stop          ? "));
    answer("s");
    expect_exit_after_closing_message();
}

TEST_F(ClockProgramTest, ClosingTheWindowDuringAPromptEndsAtOnce) {
    pass_introduction();
    ASSERT_TRUE(shows(2, 10,
                      "Ann\x82"
                      "e AAAA"));
    host.close_window();
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_EQ(host.page_text(30, 1, 25), std::string(25, ' '));  // no closing message
}

}  // namespace
}  // namespace ulm
