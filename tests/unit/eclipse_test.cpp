// The eclipse decision and its status-line texts.
#include <gtest/gtest.h>

#include <limits>

#include "clock/clock.h"

namespace ulm {
namespace {

TEST(AngularDistance, ShorterArcEitherWay) {
    struct Case {
        float p, q, expected;
    } cases[] = {
        {146.25f, 146.25f, 0}, {0, 360, 0},    {360, 0, 0},   {10, 350, 20},  {350, 10, 20},
        {0, 180, 180},         {90, 270, 180}, {359, 1, 2},   {100, 110, 10}, {110, 100, 10},
        {100, 115.5f, 15.5f},  {0, 0, 0},      {360, 360, 0}, {45, 300, 105},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(angular_distance(c.p, c.q), c.expected) << c.p << " " << c.q;
    }
}

ClockState hands(double sun, double moon, double draconic) {
    ClockState s;
    s.sun_angle = sun;
    s.moon_angle = moon;
    s.draconic_angle = draconic;
    return s;
}

// Hand angles built directly; every limit is strict, so a distance equal to a limit falls into
// the next weaker class.
TEST(ClassifyEclipse, LimitsOfEachKind) {
    struct Case {
        double sun, moon, draconic;
        EclipseKind expected;
        const char* what;
    } cases[] = {
        // New moon.
        {146.25, 146.25, 133.25, EclipseKind::SolarPartial, "reference instant: node 13"},
        {100, 100, 109.99, EclipseKind::SolarTotal, "node 9.99"},
        {100, 100, 100 + kSolarTotalLimitDegrees, EclipseKind::SolarPartial, "node exactly 10"},
        {100, 100, 115.4, EclipseKind::SolarPartial, "node 15.4"},
        {100, 100, 100 + kSolarPartialLimitDegrees, EclipseKind::NoEclipse, "node exactly 15.5"},
        {100, 100, 100 - kSolarPartialLimitDegrees, EclipseKind::NoEclipse,
         "node exactly 15.5 the other side"},
        {100, 100, 285, EclipseKind::SolarTotal, "antinode 105"},
        {100, 100, 280 + kSolarTotalLimitDegrees, EclipseKind::SolarPartial, "antinode exactly 10"},
        {100, 100, 190, EclipseKind::NoEclipse, "new moon far from both nodes"},
        {100, 100.49, 100, EclipseKind::SolarTotal, "new-moon distance 0.49"},
        {100, 100 + kSyzygyLimitDegrees, 100, EclipseKind::NoEclipse,
         "new-moon distance exactly 0.5"},
        {359.8, 0.1, 5, EclipseKind::SolarTotal, "new moon across 0"},
        // A draconic angle of 180 puts the antinode at 360, which counts as 0...
        {0, 0, 180, EclipseKind::SolarTotal, "antinode 360, moon 0"},
        {5, 5, 180, EclipseKind::SolarTotal, "antinode 360, moon 5"},
        {359.5, 359.5, 180, EclipseKind::SolarTotal, "antinode 360, moon 359.5"},
        {15.5, 15.5, 180, EclipseKind::NoEclipse, "antinode 360, moon exactly 15.5"},
        // ...nearly: 360 + p is rounded in single, so a moon just under 10 is 10 from 360
        // though it would be 9.999999 from 0.
        {10 - 0x1p-20, 10 - 0x1p-20, 180, EclipseKind::SolarPartial, "antinode 360, moon 10-"},
        {10 - 0x1p-20, 10 - 0x1p-20, 0, EclipseKind::SolarTotal, "node 0, moon 10-"},
        // Full moon.
        {0, 180, 180, EclipseKind::LunarTotal, "node 0"},
        {0, 180, 186.4, EclipseKind::LunarTotal, "node 6.4"},
        {0, 180, 180 + kLunarTotalLimitDegrees, EclipseKind::LunarPartial, "node exactly 6.5"},
        {0, 180, 180 + kLunarPartialLimitDegrees, EclipseKind::LunarPenumbral, "node exactly 9.5"},
        {0, 180, 195.4, EclipseKind::LunarPenumbral, "node 15.4"},
        {0, 180, 180 + kLunarPenumbralLimitDegrees, EclipseKind::NoEclipse, "node exactly 15.5"},
        {0, 180, kLunarTotalLimitDegrees, EclipseKind::LunarPartial, "antinode exactly 6.5"},
        {0, 180 + kSyzygyLimitDegrees, 180 + kSyzygyLimitDegrees, EclipseKind::NoEclipse,
         "full-moon distance exactly 0.5"},
        {200, 20, 20, EclipseKind::LunarTotal, "antisun 380 - 360 = 20"},
        {180, 0, 0, EclipseKind::LunarTotal, "antisun 360"},
        {180, 360, 180, EclipseKind::LunarTotal, "antisun 360, moon 360"},
        // Neither.
        {0, 90, 90, EclipseKind::NoEclipse, "quarter moon on the node"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify_eclipse(hands(c.sun, c.moon, c.draconic)), c.expected) << c.what;
    }
}

TEST(ClassifyEclipse, NoAnglesNoEclipse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(classify_eclipse(hands(nan, nan, nan)), EclipseKind::NoEclipse);
    EXPECT_EQ(classify_eclipse(hands(100, 100, nan)), EclipseKind::NoEclipse);
}

// The whole chain from an epoch: the model's eclipses lie within about a day of real ones.
TEST(ClassifyEclipse, FromEpochs) {
    struct Case {
        float day, month, year;
        double hours;
        EclipseKind expected;
        const char* what;
    } cases[] = {
        {20, 3, 2015, 9.75, EclipseKind::SolarPartial, "the reference instant"},
        // Total lunar eclipse of 4 April 2015 (greatest 12:00 GMT); the model's full moon
        // falls at about 04:10.
        {4, 4, 2015, 4, EclipseKind::LunarTotal, "4 April 2015 04:00"},
        {4, 4, 2015, 13, EclipseKind::NoEclipse, "4 April 2015 13:00, 4.5 degrees past full"},
        // Total solar eclipse of 21 August 2017 (greatest 18:26 GMT); the model's new moon
        // falls about 14 hours later.
        {22, 8, 2017, 8, EclipseKind::SolarTotal, "22 August 2017 08:00"},
        {21, 8, 2017, 18.5, EclipseKind::NoEclipse, "21 August 2017 18:30, 7 degrees before"},
    };
    for (const Case& c : cases) {
        ClockState s;
        set_epoch(s, c.year, c.month, c.day, c.hours);
        day_count_from_epoch(s);
        compute_hands(s);
        EXPECT_EQ(classify_eclipse(s), c.expected) << c.what;
    }
}

TEST(EclipseLines, CodePage437TextsOfEachKind) {
    struct Case {
        EclipseKind kind;
        const char* first;
        const char* second;
    } cases[] = {
        {EclipseKind::SolarTotal,
         " \x82"
         "clipse solaire",
         " totale"},
        {EclipseKind::SolarPartial,
         " \x82"
         "clipse solaire",
         " partielle"},
        {EclipseKind::LunarTotal,
         " \x82"
         "clipse lunaire",
         " totale"},
        {EclipseKind::LunarPartial,
         " \x82"
         "clipse lunaire",
         " partielle"},
        {EclipseKind::LunarPenumbral, " lune dans la p\x82nombre", " de la terre"},
        {EclipseKind::NoEclipse, "", ""},
    };
    for (const Case& c : cases) {
        const EclipseLines lines = eclipse_lines(c.kind);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.second, c.second);
    }
    // The first solar line fills columns 2 to 17 when printed from column 2.
    EXPECT_EQ(eclipse_lines(EclipseKind::SolarTotal).first.size(), 16u);
}

}  // namespace
}  // namespace ulm
