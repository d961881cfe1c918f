// Clock simulation: the astronomical clock of the Ulm town hall, the program's own logic.
//
// Owns
//   - ClockState, the program's working values: the epoch (year, month, day, time of day),
//     the day count since the reference instant, the three hand angles and the animation step.
//   - Astronomy: calendar date <-> day number (Julian Day at 0 h, proleptic Gregorian calendar,
//     astronomical years), epoch -> day count, day count -> hand angles, and back to the date
//     and time that the dial prints.
//   - Eclipses: the decision whether the hands show a solar or lunar eclipse, and the two
//     status-line texts of each kind (printing them is the caller's business).
//
// Threads
//   Everything here runs on the program thread only. The functions below are pure or touch only
//   the ClockState they are given; they call nothing in the runtime and raise no errors.
//
// Numbers
//   The widths are part of the results: single is float, double is double. Where a value is
//   held or rounded in single below, the code rounds exactly there, and the order of the
//   operations is fixed; change neither without checking the tests.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace ulm {

// Everything that lives across the steps of the program. There is one, all zero at start.
struct ClockState {
    float year = 0;             // astronomical: year 0 exists, -1 is the year before it
    float month = 0;            // 1..12 normally; the epoch dialog lets other values through
    float day = 0;              // day of the month, may carry a fraction or exceed the month
    double day_fraction = 0;    // time of day in Greenwich days: 0 midnight, 13/24 at 13:00
    double day_count = 0;       // days since 20 March 2015 09:45 GMT, negative before
    double sun_angle = 0;       // degrees clockwise from the 24 h mark, 0..360
    double moon_angle = 0;      // degrees, 0..360
    double draconic_angle = 0;  // degrees, 0..360
    float step_hours = 0;       // animation step: +0.5, -0.5, or 0 until chosen
};

// ---------------------------------------------------------------------------------------------
// Astronomy (clock/astronomy.cpp)
// ---------------------------------------------------------------------------------------------
// Every hand turns at a constant rate; all three follow from day_count. At day_count 0 the solar
// and lunar hands coincide at 146.25 degrees (09:45 on a 24 h dial) and the draconic hand stands
// 13 degrees behind them.

// Julian Day at 0 h minus this gives day_count (see day_count_from_epoch).
inline constexpr double kReferenceDay = 2457101.40625;
// Angle of the solar and lunar hands at day_count 0.
inline constexpr double kStartAngle = 146.25;
inline constexpr double kDraconicOffset = 13;
inline constexpr double kLunarRate = 347.80925;        // degrees per day: one synodic month per
                                                       // turn lost on the solar hand
inline constexpr double kSolarRate = 360;              // one turn a day
inline constexpr double kDraconicRate = 361.03860135;  // one turn a draconic year gained
// 09:45 as a fraction of a day: turns day_count back into Greenwich days.
inline constexpr double kDayOffset = 0.40625;

struct CalendarDate {
    float day = 0;  // carries a fraction when the day number does not end in .5
    float month = 0;
    float year = 0;
};

// Julian Day at 0 h of a proleptic Gregorian date (1 January 2000 -> 2451544.5). Month and day
// may lie outside their ranges: day 31 of February counts on into March. A fractional day is
// rounded to the single-precision grid of the sum (a quarter day near 2.4 million).
double day_number(float day, float month, float year);

// The inverse of day_number; exact for whole-day dates from year -5000 to 5000.
CalendarDate calendar_date(double n);

// Brings an angle into 0..360 by repeated steps of 2m (m is always 360 in the program):
// 0 -> 360, 360 -> 0, 720 -> 360, -360 -> 0, -720 -> 0. The comparison is made in single, so a
// result may lie above 360 (or below 0) by less than half a single-precision step at 360.
// Where no angle can be told the result is NaN: x not finite, m not a positive finite number,
// or |x| so large that a step of 2m no longer changes it (above 2^62 with m = 360).
// reduce_angle_loop takes the steps one by one: its cost grows with |x| / 720. reduce_angle,
// the one the program calls, returns the same bits for every input; with m = 360 its cost does
// not depend on x (other moduli fall back to the loop).
double reduce_angle(double x, float m);
double reduce_angle_loop(double x, float m);

// day_count = floor(day_number(day, month, year)) + day_fraction - kReferenceDay.
void day_count_from_epoch(ClockState& state);
// Writes moon_angle, sun_angle and draconic_angle, in that order, from day_count.
void compute_hands(ClockState& state);

// Width at which date_from_day_count holds the day number before converting it.
enum class DayNumberWidth { Single, Double };
// Writes day, month, year: the Greenwich calendar date of the instant day_count.
void date_from_day_count(ClockState& state, DayNumberWidth width);
// Writes day_fraction: the Greenwich time of day of the instant day_count.
void time_from_day_count(ClockState& state);

// ---------------------------------------------------------------------------------------------
// Eclipses (clock/eclipses.cpp)
// ---------------------------------------------------------------------------------------------
// An eclipse needs the lunar hand on (new moon) or opposite (full moon) the solar hand, within
// 0.5 degrees, and near either end of the draconic hand (a node). Limits of the node distance:
// solar total 10, partial 15.5 (the dashed and solid lines on the draconic hand); lunar total 6.5,
// partial 9.5, penumbra 15.5. All limits are strict: a distance equal to one falls into the next
// weaker class.

enum class EclipseKind : std::uint8_t {
    NoEclipse,
    SolarTotal,
    SolarPartial,
    LunarTotal,
    LunarPartial,
    LunarPenumbral,
};

// The shorter arc between two angles in 0..360, in single: 0 to 180 (0 and 360 give 0).
float angular_distance(float p, float q);

// What the hands of `state` show. The decision of report_eclipses, without the printing.
EclipseKind classify_eclipse(const ClockState& state);

// The two status lines of a kind, as printed one under the other; both empty for NoEclipse.
// Each starts with one blank.
struct EclipseLines {
    RtString first;
    RtString second;
};
EclipseLines eclipse_lines(EclipseKind kind);

}  // namespace ulm
