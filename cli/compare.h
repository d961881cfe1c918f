// The clock beside the real sky: the parts of `ulmclock-cli compare` (cli/compare.cpp), kept
// apart from the command so that tests can feed them hand-made events and eclipses.
//
// Owns
//   - The real eclipses: data/real_eclipses.csv, compiled into the program, and its reader.
//   - Absolute time: Julian Days (UT) of the clock's day counts, and their date texts.
//   - The matching of clock events with real eclipses, the summary per family and real kind,
//     and the plot of the offsets on a mode 12 page.
//
// Threads
//   Everything but draw_comparison is pure. draw_comparison draws on the write page of the
//   runtime it is given, so it runs on the thread that owns that runtime (the command's main
//   thread, on a fresh Runtime in screen mode 12).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock.h"

namespace ulm::cli {

// ---------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------
// The clock counts day_count from floor(day number at 0 h) - kReferenceDay; the day number at
// 0 h ends in .5, so the Julian Day (UT) of an instant is half a day later than the plain sum.
// day_count 0 is JD 2457101.90625, 20 March 2015 09:45 UT.
inline constexpr double kJulianDayOfDayCountZero = kReferenceDay + 0.5;
inline double julian_day_of(double day_count) {
    return day_count + kJulianDayOfDayCountZero;
}

// 'Y-MM-DD HH:MM' of a Julian Day (UT) rounded to the minute: proleptic Gregorian calendar,
// astronomical years (0 is 1 BC, -1 the year before). Valid for JD 0 and later.
std::string date_text_of_julian_day(double jd);

// Julian Day (UT) of 1 January of an astronomical year at 00:00, proleptic Gregorian.
double julian_day_of_new_year(std::int64_t year);

// ---------------------------------------------------------------------------------------------
// Eclipses on both sides
// ---------------------------------------------------------------------------------------------
// The kinds the reference gives. Solar: total, annular, hybrid, partial; lunar: total, partial,
// penumbral.
enum class RealKind : std::uint8_t { Total, Annular, Hybrid, Partial, Penumbral };

const char* family_name(EclipseFamily family);  // "solar", "lunar"
const char* real_kind_name(RealKind kind);      // "total", "annular", ...

// A real eclipse: its peak (greatest eclipse for the Sun) as a Julian Day (UT).
struct RealEclipse {
    EclipseFamily family = EclipseFamily::Solar;
    RealKind kind = RealKind::Total;
    double jd_ut = 0;
    std::string date_ut;  // as the file gives it, for people; the matching uses jd_ut
};

// One eclipse as the clock shows it (an EclipseEvent of the catalogue, reduced to what the
// comparison needs). Its time is the midpoint of the first and last stop.
struct ClockEvent {
    double first_day_count = 0;
    double last_day_count = 0;
    EclipseKind strongest = EclipseKind::NoEclipse;  // the strongest kind of its stops
    int stops = 0;
    EclipseFamily family() const { return eclipse_family(strongest); }
    double jd_ut() const { return julian_day_of((first_day_count + last_day_count) / 2); }
};

// Whether the clock's kind names the real one. The clock cannot tell how far away the Moon is
// (its orbits are circles), so its solar "totale" stands for any central eclipse: total,
// annular or hybrid. Lunar kinds agree by name.
bool kinds_agree(EclipseKind clock, RealKind real);

// Reads the reference table: '#' comment lines, the header "family,kind,jd_ut,date_ut", then one
// row per eclipse in time order. Throws std::runtime_error naming the line for anything else.
std::vector<RealEclipse> parse_real_eclipses(std::string_view csv);

// The table compiled into the program (data/real_eclipses.csv), read once; its header comment
// names the generator.
const std::vector<RealEclipse>& real_eclipses();
std::string_view real_eclipses_csv();
// The years it covers, inclusive.
inline constexpr std::int64_t kRealFirstYear = -1999;
inline constexpr std::int64_t kRealLastYear = 3000;

// ---------------------------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------------------------
// A real eclipse is found when the nearest clock event of its family lies within +-1 day of its
// peak (a distance of exactly one day counts; of two events equally near, the earlier). A clock
// event is a false alarm when no real eclipse of its family lies within +-1 day of its time.
inline constexpr double kMatchWindowDays = 1.0;

struct RealMatch {
    const RealEclipse* real = nullptr;
    int event = -1;           // index into the events, or -1: missed
    double offset_hours = 0;  // clock - real, when found
    bool kind_agrees = false;
};

struct Comparison {
    std::vector<RealMatch> reals;   // one per real eclipse, in the order given
    std::vector<int> false_alarms;  // indices into the events, in time order
};

// `reals` and `events` in time order (each family's events by time).
Comparison compare_eclipses(std::span<const RealEclipse> reals, std::span<const ClockEvent> events);

// One line of the summary: a family and one real kind, or the family as a whole (kind empty),
// which alone counts false alarms.
struct SummaryRow {
    EclipseFamily family = EclipseFamily::Solar;
    std::optional<RealKind> kind;
    int real = 0;
    int found = 0;
    std::optional<int> false_alarms;
    std::optional<double> offset_median_h, offset_p10_h, offset_p90_h;  // over the found ones
    int kind_agrees = 0;                                                // of the found ones
};

// Per family: its usual kinds in a fixed order (solar total, annular, partial; lunar total,
// partial, penumbral; hybrid only where there is one), then the family as a whole.
std::vector<SummaryRow> summarise(const Comparison& comparison, std::span<const ClockEvent> events);

// The p-th percentile (0..100) of sorted values, interpolated linearly between neighbouring
// ranks; empty input gives nothing.
std::optional<double> percentile(std::span<const double> sorted, double p);

// ---------------------------------------------------------------------------------------------
// The plot
// ---------------------------------------------------------------------------------------------
// Draws the offset of every found eclipse against the year (+-24 h), the misses in a band above
// and the false alarms in a band below, with labels, on the write page (mode 12, cleared).
void draw_comparison(Runtime& rt, const Comparison& comparison, std::span<const ClockEvent> events,
                     std::int64_t first_year, std::int64_t last_year);

// ---------------------------------------------------------------------------------------------
// The command
// ---------------------------------------------------------------------------------------------
// The clock's events from 1 January of `first_year` at 00:00 (as the epoch dialog would take it)
// until 1 January of the year after `last_year`, grouped as the eclipse list groups its stops.
std::vector<ClockEvent> clock_events_of_years(std::int64_t first_year, std::int64_t last_year);

// Both sides over whole years: the real eclipses with their peak in the span, the clock's
// events, and how they match.
struct YearsComparison {
    std::int64_t first_year = 0, last_year = 0;
    std::vector<RealEclipse> reals;
    std::vector<ClockEvent> events;
    Comparison comparison;  // points into `reals`: keep the object where it is
};
void compare_years(std::int64_t first_year, std::int64_t last_year, YearsComparison& out);

class Zone;
enum class CompareFormat { Text, Csv };
// The summary (and with `list` every real eclipse, miss and false alarm) as the command prints
// it. The list's dates are Greenwich time, or the zone's with their offset when --tz was given.
void print_comparison(const YearsComparison& c, CompareFormat format, bool list, std::ostream& out,
                      const Zone& zone);

}  // namespace ulm::cli
