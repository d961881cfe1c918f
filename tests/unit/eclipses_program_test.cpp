// ulmclock-cli eclipses against the real animation. The clock program runs on the headless host
// from an epoch typed into its dialog and animates; at every eclipse stop the dial's date, time
// and status lines are read off the screen, and they must be, stop for stop, the rows that the
// tool lists from the same epoch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/clock.h"
#include "host.h"
#include "run_cli.h"

namespace ulm {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessHost;

struct ScreenStop {
    std::string date, time, line1, line2;
};

std::string right_trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string cells(const FrameCopy& frame, int row, int col, int length) {
    return testing::read_cells(frame.pixels.data(), frame.width, frame.height, row, col, length);
}

class EclipsesAgainstAnimationTest : public ::testing::Test {
  protected:
    HeadlessHost host;

    void SetUp() override { host.start(&run_clock); }

    // One key after the other, each taken from the key buffer before the next arrives.
    void answer(const std::string& text) { ASSERT_TRUE(host.answer(text)) << text; }

    // Types the epoch into the dialog, starts the animation in `direction` ("+" or "-") and
    // reads `count` stops, going on with Enter after each.
    std::vector<ScreenStop> animate(const std::string& year, const std::string& month,
                                    const std::string& day, const std::string& time,
                                    const std::string& direction, int count) {
        std::vector<ScreenStop> stops;
        EXPECT_TRUE(host.wait_for_text(29, 10, "Tiper la touche *Enter* pour d\x82marrer? "));
        answer("");
        EXPECT_TRUE(host.wait_for_text(2, 10, "Ann\x82"));
        answer(year);
        EXPECT_TRUE(host.wait_until([&] { return host.screen_text(5, 10, 4) == "Mois"; }));
        answer(month);
        EXPECT_TRUE(host.wait_until([&] { return host.screen_text(7, 10, 4) == "Jour"; }));
        answer(day);
        EXPECT_TRUE(host.wait_for_text(9, 10, "Heure GMT HH:MM (13:00)? "));
        answer(time);
        EXPECT_TRUE(host.wait_for_text(29, 2, "S = STOP, ENTER = continuer? "));
        answer("");
        EXPECT_TRUE(host.wait_for_text(29, 2, "N = nouvel entr\x82"));
        answer("a");
        EXPECT_TRUE(host.wait_for_text(2, 1, " + = avenir, - = pass\x82"));
        answer(direction);

        std::string previous;
        for (int i = 0; i < count; ++i) {
            // A stop is a finished picture with the stop prompt under it, and a date and time
            // other than those of the stop before. Everything is read from that one frame.
            ScreenStop stop;
            const bool stopped = host.wait_until(
                [&] {
                    const FrameCopy frame = host.newest_frame();
                    if (frame.empty() || cells(frame, 29, 2, 26) != "S = STOP, ENTER = weiter? " ||
                        cells(frame, 2, 2, 27) != std::string(kAttribution)) {
                        return false;
                    }
                    stop.date = right_trimmed(cells(frame, 3, 2, 16));
                    stop.time = cells(frame, 4, 1, 6);
                    stop.line1 = right_trimmed(cells(frame, 5, 1, 24));
                    stop.line2 = right_trimmed(cells(frame, 6, 1, 24));
                    return stop.date + stop.time != previous;
                },
                300s);
            EXPECT_TRUE(stopped) << "stop " << i + 1 << " of " << count;
            if (!stopped) break;
            previous = stop.date + stop.time;
            stops.push_back(stop);
            answer("");
        }
        return stops;
    }
};

EclipseKind kind_named(const std::string& name) {
    for (EclipseKind k :
         {EclipseKind::SolarTotal, EclipseKind::SolarPartial, EclipseKind::LunarTotal,
          EclipseKind::LunarPartial, EclipseKind::LunarPenumbral}) {
        const char* names[] = {"NoEclipse",  "SolarTotal",   "SolarPartial",
                               "LunarTotal", "LunarPartial", "LunarPenumbral"};
        if (name == names[static_cast<int>(k)]) return k;
    }
    return EclipseKind::NoEclipse;
}

std::string utf8_of_screen(const std::string& cp437) {
    std::string out;
    for (char c : cp437) out += c == '\x82' ? std::string("\xC3\xA9") : std::string(1, c);
    return out;
}

struct Case {
    const char* year;
    const char* month;
    const char* day;
    const char* time;
    const char* direction;
    int count;
    const char* cli_arguments;
    bool shows_midnight = false;  // one of the stops shows ' 24: 0'
};

// Each epoch lies shortly before (or after, going backwards) an eclipse, so the animation gets
// there in a few thousand steps at most.
const Case kCases[] = {
    // Forwards from near today: a total solar eclipse, then a lunar one across midnight.
    {"2026", "8", "12", "13:00", "+", 8, "--from '2026-08-12 13:00'"},
    // Backwards from the small hours: the stop a hair before midnight shows ' 24: 0'.
    {"2026", "2", "17", "02:00", "-", 6, "--from '2026-02-17 02:00' --backward", true},
    // The far past, backwards: a year too wide for its four places.
    {"-1001", "10", "20", "00:00", "-", 4, "--from '-1001-10-20 00:00' --backward"},
    // The far future, forwards, off the half-hour grid.
    {"9000", "1", "1", "13:10", "+", 6, "--from '9000-01-01 13:10'"},
};

class EclipsesAgainstAnimationCase : public EclipsesAgainstAnimationTest,
                                     public ::testing::WithParamInterface<Case> {};

TEST_P(EclipsesAgainstAnimationCase, ListsTheStopsTheAnimationMakes) {
    const Case& c = GetParam();
    const testing::CliRun run =
        testing::run_cli(std::string("eclipses ") + c.cli_arguments + " --count " +
                         std::to_string(c.count) + " --format csv");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto rows = testing::csv_rows(run.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.count + 1));

    const std::vector<ScreenStop> screen =
        animate(c.year, c.month, c.day, c.time, c.direction, c.count);
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(c.count));
    bool midnight = false;
    for (int i = 0; i < c.count; ++i) {
        const std::vector<std::string>& row = rows[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(row[3], screen[i].date) << "stop " << i + 1;
        EXPECT_EQ(row[4], screen[i].time) << "stop " << i + 1;
        const EclipseLines lines = eclipse_lines(kind_named(row[7]));
        EXPECT_EQ(lines.first, screen[i].line1) << "stop " << i + 1 << " " << row[7];
        EXPECT_EQ(lines.second, screen[i].line2) << "stop " << i + 1 << " " << row[7];
        // The status lines as the screen shows them, without the blank before them.
        EXPECT_EQ(" " + row[8], utf8_of_screen(screen[i].line1));
        EXPECT_EQ(" " + row[9], utf8_of_screen(screen[i].line2));
        midnight = midnight || screen[i].time == " 24: 0";
    }
    EXPECT_EQ(midnight, c.shows_midnight);
    answer("s");
}

INSTANTIATE_TEST_SUITE_P(Epochs, EclipsesAgainstAnimationCase, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace ulm
