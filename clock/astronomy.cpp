// Day numbers, the day count and the hand angles.
//
// The calendar conversions are the Julian Day algorithm of Meeus (Astronomical Algorithms,
// chapter 7) with the Gregorian correction applied to every date, evaluated at mixed widths:
// the floats below are where the clock rounds to single, the doubles where it keeps double.
// Keep every cast and the order of the operations; the tests pin the results bit for bit.
#include <cmath>
#include <limits>

#include "clock/clock.h"

namespace ulm {

namespace {

// floor of a double, stored single.
float floor_single(double v) {
    return static_cast<float>(std::floor(v));
}

}  // namespace

double day_number(float day, float month, float year) {
    float y = year;
    float m = month;
    if (m == 1.0f || m == 2.0f) {
        y = y - 1.0f;
        m = m + 12.0f;
    }
    const float k = floor_single(y / 100.0f);
    const float g = floor_single(k / 4.0f) + (2.0f - k);
    const float a = floor_single(static_cast<double>(4716.0f + y) * 365.25);
    const float b = floor_single(static_cast<double>(m + 1.0f) * 30.6001);
    const float sum = ((g + day) + a) + b;
    return static_cast<double>(sum) - 1524.5;
}

CalendarDate calendar_date(double n) {
    const float s = static_cast<float>(0.5 + n);
    const float z = floor_single(s);
    const float alpha = floor_single((static_cast<double>(z) - 1867216.25) / 36524.25);
    const float p = (alpha + (z + 1.0f)) - floor_single(alpha / 4.0f);
    const float q = 1524.0f + p;
    const float c = floor_single((static_cast<double>(q) - 122.1) / 365.25);
    const float d = floor_single(static_cast<double>(c) * 365.25);
    const float e = floor_single(static_cast<double>(q - d) / 30.6001);
    const float f = floor_single(static_cast<double>(e) * 30.6001);
    CalendarDate date;
    date.day = (s - z) + ((q - d) - f);
    date.month = e >= 14.0f ? e - 13.0f : e - 1.0f;
    date.year = (date.month == 1.0f || date.month == 2.0f) ? c - 4715.0f : c - 4716.0f;
    return date;
}

double reduce_angle_loop(double x, float m) {
    constexpr double kNoAngle = std::numeric_limits<double>::quiet_NaN();
    // An infinite angle has no remainder, and with m <= 0 the steps would never end.
    if (!std::isfinite(x) || !std::isfinite(m) || !(m > 0.0f)) return kNoAngle;
    const double md = m;
    double r;
    for (;;) {
        double next;
        if (x <= 0) {
            r = md + x;
            if (!(static_cast<float>(std::fabs(r)) > m)) break;
            next = md + r;  // x + 2m
        } else {
            r = x - md;
            if (!(static_cast<float>(std::fabs(r)) > m)) break;
            next = r - md;  // x - 2m
        }
        // Beyond 2^62 (for m = 360) a step of 2m is lost in rounding: the loop would spin
        // forever, and the angle of such a count is noise anyway.
        if (next == x) return kNoAngle;
        x = next;
    }
    if (r < 0) r = r + 360.0;
    return r;
}

// reduce_angle jumps to a point a few passes before the loop would stop and lets the loop
// take those last passes itself, so every rounding and the single-precision stop test happen
// exactly as they would have. The jump lands on a value the loop really passes through:
//
// - Below 2^56 the ulp of x is at most 8, and 360 and 720 are multiples of it, so each pass
//   (x - 360) - 360, or 360 + (360 + x) for x <= 0, is exact: after k passes x has become
//   x -/+ 720k, with the sign of x kept. The loop stops once |x| <= 720 + 2^-16, so from
//   k = floor(|x| / 720) - 2 (the quotient is off by less than 0.02 there) one to three passes
//   remain, and x -/+ 720k is computed exactly since it is one of the values the loop holds.
// - From 2^56 to 2^62 the passes round, but within one binade [2^e, 2^(e+1)) with ulp u the
//   rounding of each subtraction of 360 only depends on 360 / u (22.5, 11.25, 5.625, ... u):
//   after one pass, which makes the last bit even where 360 / u ends in .5, every pass takes
//   off the same amount d (704, 704, 768, 768, 512, 1024 for e = 56..61). So the walk jumps
//   by a whole number of d to just above 2^e, takes real passes down into the next binade,
//   and repeats, at most six times.
// - Above 2^62 a pass no longer changes x; the loop says NaN at its first pass.
// The passes of x <= 0 are the exact mirror of those of -x (rounding to nearest is symmetric),
// so the walk runs on |x| and puts the sign back. Other moduli keep the plain loop: the
// program only ever passes 360.
namespace {

// One pass of the loop on a positive value far from its last turn, where the stop test
// cannot hold.
double pass_down(double a) {
    return (a - 360.0) - 360.0;
}

}  // namespace

double reduce_angle(double x, float m) {
    if (m != 360.0f || !(std::fabs(x) <= 0x1p62)) return reduce_angle_loop(x, m);
    double a = std::fabs(x);
    while (a >= 0x1p56) {
        const double bottom = std::ldexp(1.0, std::ilogb(a));
        const double settled = pass_down(a);
        a = pass_down(settled);
        const double d = settled - a;
        // Keeps 2048 above the binade's foot, so every skipped pass stays inside it.
        const double skip = std::floor((a - (bottom + 2048)) / d) - 1;
        if (skip > 0) a -= skip * d;
        while (a >= bottom) a = pass_down(a);
    }
    const double k = std::floor(a / 720) - 2;
    if (k > 0) a -= 720 * k;
    return reduce_angle_loop(std::signbit(x) ? -a : a, m);
}

void day_count_from_epoch(ClockState& state) {
    const double n = day_number(state.day, state.month, state.year);
    state.day_count = (std::floor(n) + state.day_fraction) - kReferenceDay;
}

void compute_hands(ClockState& state) {
    const double t = state.day_count;
    state.moon_angle = reduce_angle(kStartAngle + kLunarRate * t, 360.0f);
    state.sun_angle = reduce_angle(kStartAngle + kSolarRate * t, 360.0f);
    state.draconic_angle =
        reduce_angle((kStartAngle + kDraconicRate * t) - kDraconicOffset, 360.0f);
}

void date_from_day_count(ClockState& state, DayNumberWidth width) {
    // Day number at 0 h of the Greenwich day that contains the instant.
    double n = std::floor(state.day_count + kDayOffset) + 2457101.5;
    if (width == DayNumberWidth::Single) n = static_cast<float>(n);
    const CalendarDate date = calendar_date(n);
    state.day = date.day;
    state.month = date.month;
    state.year = date.year;
}

void time_from_day_count(ClockState& state) {
    const double t = kDayOffset + state.day_count;
    state.day_fraction = t - std::floor(t);
}

}  // namespace ulm
