// Day numbers, the day count, the hand angles and the way back to date and time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clock/clock.h"

namespace ulm {
namespace {

struct Date {
    float day, month, year;
};

ClockState epoch(float day, float month, float year, double hours) {
    ClockState s;
    set_epoch(s, year, month, day, hours);
    return s;
}

TEST(DayNumber, KnownDatesAndTheirInverse) {
    struct Case {
        Date date;
        double jd;  // Julian Day at 0 h
    } cases[] = {
        {{1, 1, 2000}, 2451544.5},
        {{20, 3, 2015}, 2457101.5},
        {{1, 1, 1900}, 2415020.5},
        {{1, 1, 0}, 1721059.5},
        {{1, 1, -4712}, 37.5},  // Gregorian; the Julian calendar's 1 January -4712 is JD 0
        {{31, 12, -1}, 1721058.5},
        {{1, 3, 2024}, 2460370.5},
        {{29, 2, 2024}, 2460369.5},
        // Meeus, Astronomical Algorithms, 2nd ed., chapter 7 (examples 7.a and the table after
        // it), Gregorian dates only; the fraction of the day is added to the 0 h value.
        {{1, 1, 2000}, 2451545.0 - 0.5},     // 2000 Jan 1.5 = 2451545.0
        {{27, 1, 1987}, 2446822.5},          // 1987 Jan 27.0
        {{19, 6, 1987}, 2446966.0 - 0.5},    // 1987 Jun 19.5 = 2446966.0
        {{27, 1, 1988}, 2447187.5},          // 1988 Jan 27.0
        {{19, 6, 1988}, 2447332.0 - 0.5},    // 1988 Jun 19.5 = 2447332.0
        {{1, 1, 1600}, 2305447.5},           // 1600 Jan 1.0
        {{31, 12, 1600}, 2305812.5},         // 1600 Dec 31.0
        {{4, 10, 1957}, 2436116.31 - 0.81},  // 1957 Oct 4.81 = 2436116.31 (Sputnik 1)
    };
    for (const Case& c : cases) {
        const Date& d = c.date;
        SCOPED_TRACE(testing::Message() << d.day << "." << d.month << "." << d.year);
        EXPECT_DOUBLE_EQ(day_number(d.day, d.month, d.year), c.jd);
        const CalendarDate back = calendar_date(day_number(d.day, d.month, d.year));
        EXPECT_EQ(back.day, d.day);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.year, d.year);
    }
}

TEST(DayNumber, FractionalDaysFollowTheSinglePrecisionSum) {
    // Near 2.4 million the single sum has quarter-day steps: 4.81 becomes 4.75.
    EXPECT_EQ(day_number(4.81f, 10, 1957), 2436116.25);
    // Whole and half days are exact; a noon day number comes back with day x.5.
    EXPECT_EQ(day_number(1.5f, 1, 2000), 2451545.0);
    const CalendarDate noon = calendar_date(2451545.0);
    EXPECT_EQ(noon.day, 1.5f);
    EXPECT_EQ(noon.month, 1);
    EXPECT_EQ(noon.year, 2000);
    // Other fractions come back on the quarter-day grid of 0.5 + n held in single.
    const CalendarDate morning = calendar_date(2451545.3);
    EXPECT_EQ(morning.day, 1.75f);
    EXPECT_EQ(morning.month, 1);
    EXPECT_EQ(morning.year, 2000);
}

TEST(DayNumber, OutOfRangeDaysAndMonthsCountOn) {
    // Day 31 of February 2023 is 3 March.
    EXPECT_EQ(day_number(31, 2, 2023), day_number(3, 3, 2023));
    const CalendarDate d = calendar_date(day_number(31, 2, 2023));
    EXPECT_EQ(d.day, 3);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.year, 2023);
    // Days outside the month count on from its first day, also backwards.
    for (float day : {-40.0f, -5.0f, 0.0f, 29.0f, 31.0f, 45.0f, 400.0f}) {
        EXPECT_EQ(day_number(day, 4, 2023), day_number(1, 4, 2023) + (day - 1)) << day;
    }
    // Months 13 and 14 are January and February of the next year (the formula's own view of
    // them); month -3 of 2023 lands on 29 August 2022 (worked through the steps by hand).
    EXPECT_EQ(day_number(10, 13, 2023), day_number(10, 1, 2024));
    EXPECT_EQ(day_number(10, 14, 2023), day_number(10, 2, 2024));
    EXPECT_EQ(day_number(1, -3, 2023), 2459820.5);
    // A fractional month is taken as it stands: no crash, a finite day number in between.
    const double m25 = day_number(1, 2.5f, 2023);
    EXPECT_TRUE(std::isfinite(m25));
}

// Every day of the years -5000 to 5000 (3.65 million dates; well under a second under ASan):
// the day numbers advance by exactly one from day to day, with the proleptic Gregorian leap
// rule, and calendar_date gives each date back.
TEST(DayNumber, RoundTripEveryDayFromMinus5000To5000) {
    const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double expected = day_number(1, 1, -5000);
    int failures = 0;
    for (int year = -5000; year <= 5000 && failures < 10; ++year) {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        for (int month = 1; month <= 12; ++month) {
            const int days = month_days[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= days; ++day) {
                const double n = day_number(static_cast<float>(day), static_cast<float>(month),
                                            static_cast<float>(year));
                const CalendarDate back = calendar_date(n);
                if (n != expected || back.day != day || back.month != month || back.year != year) {
                    ADD_FAILURE() << day << "." << month << "." << year << ": day number "
                                  << std::fixed << n << " (expected " << expected << "), back "
                                  << back.day << "." << back.month << "." << back.year;
                    ++failures;
                }
                expected = n + 1;
            }
        }
    }
    EXPECT_EQ(expected, day_number(1, 1, 5001));
}

TEST(DayNumber, NegativeYearsAreAstronomical) {
    const CalendarDate d = calendar_date(day_number(1, 1, -500));
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.year, -500);
    // Year 0 is a leap year, -1 is not.
    EXPECT_EQ(day_number(1, 3, 0) - day_number(1, 2, 0), 29);
    EXPECT_EQ(day_number(1, 3, -1) - day_number(1, 2, -1), 28);
}

TEST(DayCount, ReferenceInstantAndItsHands) {
    ClockState s = epoch(20, 3, 2015, 9.75);
    day_count_from_epoch(s);
    EXPECT_EQ(s.day_count, 0.0);
    compute_hands(s);
    EXPECT_EQ(s.sun_angle, 146.25);
    EXPECT_EQ(s.moon_angle, 146.25);
    EXPECT_EQ(s.draconic_angle, 133.25);
    time_from_day_count(s);
    EXPECT_EQ(s.day_fraction, 0.40625);
    date_from_day_count(s, DayNumberWidth::Single);
    EXPECT_EQ(s.day, 20);
    EXPECT_EQ(s.month, 3);
    EXPECT_EQ(s.year, 2015);
}

TEST(DayCount, HalfDaysAndFractionsFloorToTheDay) {
    ClockState a = epoch(2.5f, 6, 2023, 13), b = epoch(3, 6, 2023, 13);
    day_count_from_epoch(a);
    day_count_from_epoch(b);
    EXPECT_EQ(a.day_count, b.day_count);
    // 24:00 is the next midnight.
    ClockState c = epoch(3, 6, 2023, 24), d = epoch(4, 6, 2023, 0);
    day_count_from_epoch(c);
    day_count_from_epoch(d);
    EXPECT_EQ(c.day_count, d.day_count);
}

// The solar hand shows Greenwich time: 13:00 is 195 degrees on any date, far ones included
// (these also show that the reduction finishes for counts of millions of days).
TEST(DayCount, ThirteenHundredIsAlways195Degrees) {
    const Date dates[] = {{1, 1, -5000}, {15, 7, -500}, {1, 1, 0},     {4, 10, 1957},
                          {20, 3, 2015}, {18, 3, 2026}, {29, 2, 2400}, {31, 12, 9999}};
    for (const Date& d : dates) {
        ClockState s = epoch(d.day, d.month, d.year, 13);
        day_count_from_epoch(s);
        compute_hands(s);
        EXPECT_NEAR(s.sun_angle, 195.0, 1e-5) << d.year;
        for (double a : {s.moon_angle, s.draconic_angle}) {
            EXPECT_GE(a, 0.0) << d.year;
            EXPECT_LE(a, 360.0) << d.year;
        }
        // And the count leads back to the date and the time.
        for (DayNumberWidth w : {DayNumberWidth::Single, DayNumberWidth::Double}) {
            ClockState back = s;
            date_from_day_count(back, w);
            EXPECT_EQ(back.day, d.day) << d.year;
            EXPECT_EQ(back.month, d.month) << d.year;
            EXPECT_EQ(back.year, d.year) << d.year;
        }
        time_from_day_count(s);
        EXPECT_NEAR(s.day_fraction, 13.0 / 24, 1e-9) << d.year;
    }
}

TEST(DayCount, HandRatesOverOneDay) {
    ClockState s;
    s.day_count = 1;
    compute_hands(s);
    EXPECT_NEAR(s.sun_angle, 146.25, 1e-9);
    EXPECT_NEAR(s.moon_angle, 146.25 - 12.19075, 1e-9);
    EXPECT_NEAR(s.draconic_angle, 133.25 + 1.03860135, 1e-9);
}

TEST(DayCount, DateAndTimeAtGreenwichMidnight) {
    // day_count -0.40625 is 20 March 2015 00:00; a hair earlier is still the 19th.
    struct Case {
        double day_count;
        Date date;
        double fraction;
    } cases[] = {
        {-0.40625, {20, 3, 2015}, 0.0},
        {0.59375, {21, 3, 2015}, 0.0},
        {-0.40625 - 1.0 / 1024, {19, 3, 2015}, 1 - 1.0 / 1024},
        {-0.40625 - 365, {20, 3, 2014}, 0.0},
    };
    for (const Case& c : cases) {
        for (DayNumberWidth w : {DayNumberWidth::Single, DayNumberWidth::Double}) {
            ClockState s;
            s.day_count = c.day_count;
            date_from_day_count(s, w);
            time_from_day_count(s);
            EXPECT_EQ(s.day, c.date.day) << c.day_count;
            EXPECT_EQ(s.month, c.date.month) << c.day_count;
            EXPECT_EQ(s.year, c.date.year) << c.day_count;
            EXPECT_EQ(s.day_fraction, c.fraction) << c.day_count;
        }
    }
}

// At single width the day number x.5 is rounded to single: from 2^23 (around the year 18,000)
// the half is lost to an even neighbour and the date can fall one day short.
TEST(DayCount, SingleWidthLosesTheHalfDayBeyond2To23) {
    ClockState single, twice, day_before;
    single.day_count = twice.day_count = 8388610.5 - 2457101.5;  // day number 8388610.5
    day_before.day_count = single.day_count - 1;
    date_from_day_count(single, DayNumberWidth::Single);
    date_from_day_count(twice, DayNumberWidth::Double);
    date_from_day_count(day_before, DayNumberWidth::Double);
    EXPECT_EQ(single.day, day_before.day);
    EXPECT_EQ(single.month, day_before.month);
    EXPECT_EQ(single.year, day_before.year);
    EXPECT_NE(single.day, twice.day);
}

double next_up(double x) {
    return std::nextafter(x, std::numeric_limits<double>::infinity());
}
double next_down(double x) {
    return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

// Both the function the program calls and the step-by-step reference.
TEST(ReduceAngle, TableOfResultsWithTheirEndPoints) {
    struct Case {
        double x, expected;
    } cases[] = {
        {0, 360},
        {-0.0, 360},
        {360, 0},
        {720, 360},
        {1080, 0},
        {-360, 0},
        {-720, 0},
        {-100, 260},
        {500, 140},
        {1000, 280},
        {-1000, 80},
        {146.25, 146.25},
        {359.5, 359.5},
        {1e-300, 0},     // the tiny angle vanishes in x - 360
        {-1e-300, 360},  // and in 360 + x
        // One ulp either side of a multiple of 720 (ulp of 720 is 2^-43, of 1440 2^-42): the
        // single-precision test lets the result pass 360, or fall below 0, by that much.
        {next_up(720), 360 + 0x1p-43},
        {next_down(720), 360 - 0x1p-43},
        {next_up(-720), 0x1p-43},
        {next_down(-720), -0x1p-43},
        {next_up(1440), 360 + 0x1p-42},
        {next_down(1440), 360 - 0x1p-42},
        {next_up(360), 0x1p-44},
        {next_down(360), 360 - 0x1p-44},
        // Up to half a single step (2^-16) above 360 still passes as 360; one step does not.
        {720 + 0x1p-17, 360 + 0x1p-17},
        {720 + 0x1p-16, 360 + 0x1p-16},
        {720 + 0x1p-15, 0x1p-15},
        // 720 * 10^6 + 1: a million steps, exact.
        {720e6 + 1, 1},
    };
    for (auto* reduce : {&reduce_angle, &reduce_angle_loop}) {
        for (const Case& c : cases) {
            EXPECT_EQ(reduce(c.x, 360.0f), c.expected) << std::hexfloat << c.x;
        }
    }
}

// Infinite or huge angles and bad moduli would keep the loop stepping for ever (a NaN just
// falls through); no angle can be told, so the result is NaN.
TEST(ReduceAngle, NoAngleForInfiniteNanHugeOrBadModulus) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto* reduce : {&reduce_angle, &reduce_angle_loop}) {
        for (double x : {inf, -inf, nan, 0x1p62 + 1024, -0x1p62 - 1024, 0x1p63, 1e20, -1e300,
                         std::numeric_limits<double>::max()}) {
            EXPECT_TRUE(std::isnan(reduce(x, 360.0f))) << x;
        }
        for (float m : {0.0f, -360.0f, static_cast<float>(inf), static_cast<float>(nan)}) {
            EXPECT_TRUE(std::isnan(reduce(100.0, m))) << m;
        }
    }
    // An infinite day count gives no hands, and no hang.
    ClockState s;
    s.day_count = inf;
    compute_hands(s);
    EXPECT_TRUE(std::isnan(s.sun_angle));
    EXPECT_TRUE(std::isnan(s.moon_angle));
    EXPECT_TRUE(std::isnan(s.draconic_angle));
}

TEST(ReduceAngle, OtherModuliStepByTwiceTheModulus) {
    // The program only passes 360; for another modulus the steps are 2m, but the final
    // correction of a negative remainder still adds 360.
    EXPECT_EQ(reduce_angle(100, 180.0f), 280);
    EXPECT_EQ(reduce_angle(400, 180.0f), 220);
    EXPECT_EQ(reduce_angle(-100, 180.0f), 80);
}

}  // namespace
}  // namespace ulm
