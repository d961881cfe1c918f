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
//   - The eclipse catalogue: the stops the animation makes, found without drawing (a plain
//     scan that takes every step and a fast one that passes over the steps that cannot stop),
//     and the stops grouped into eclipses.
//   - The program itself: run_clock (introduction, epoch dialog, main cycle), the dial picture
//     (draw_clock) and the animation, statement by statement with end_of_statement after each.
//
// Threads
//   Everything here runs on the program thread only. Astronomy, eclipses, the animation's step
//   and the catalogue are pure or touch only the ClockState they are given: they call nothing in
//   the runtime and raise no errors. The program, the dial and the texts it prints (the last
//   section) are statements on the runtime they are given, `rt`: they draw and print on its
//   write page, ask through its line input, and end each statement with end_of_statement.
//
// Numbers
//   The widths are part of the results: single is float, double is double. Where a value is
//   held or rounded in single below, the code rounds exactly there, and the order of the
//   operations is fixed; change neither without checking the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "screen/screen.h"

namespace ulm {

struct Runtime;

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
// 0.5 degrees, and near either end of the draconic hand (a node); the limits of the node
// distance below sort it. All limits are strict: a distance equal to one falls into the next
// weaker class.

// Lunar hand to solar hand (new moon) or to its opposite end (full moon).
inline constexpr float kSyzygyLimitDegrees = 0.5f;
// Node distances. The two solar limits are also drawn on the dial: the dashed and the solid
// diameters either side of the draconic hand.
inline constexpr float kSolarTotalLimitDegrees = 10.0f;
inline constexpr float kSolarPartialLimitDegrees = 15.5f;
inline constexpr float kLunarTotalLimitDegrees = 6.5f;
inline constexpr float kLunarPartialLimitDegrees = 9.5f;
inline constexpr float kLunarPenumbralLimitDegrees = 15.5f;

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

// The kind's name as the command-line tool writes it: "SolarTotal", ..., "NoEclipse".
const char* eclipse_kind_name(EclipseKind kind);

// ---------------------------------------------------------------------------------------------
// The animation's step (clock/animation.cpp)
// ---------------------------------------------------------------------------------------------
// One half-hour step as the animation takes it: day_count advances by step_hours / 24, the
// quotient formed in single (0.5 / 24 is 0.020833334) and added in double, and the hands follow.
// Every consumer of the step (the animation, the eclipse catalogue, the benchmarks) goes through
// this, so they all land on the same day counts bit for bit.
void step_clock(ClockState& state);
// The date and time that the animation's dial shows for day_count: the date with the day
// number held at double width, then the time of day.
void dial_date_and_time(ClockState& state);

// ---------------------------------------------------------------------------------------------
// The eclipse catalogue (clock/catalogue.cpp)
// ---------------------------------------------------------------------------------------------
// Every stop that the animation would make from a start day_count, without drawing anything,
// and the same stops grouped into eclipses.
//
//   CatalogueScan scan{.start_day_count = d, .step_hours = 0.5f, .end_day_count = d + 365};
//   std::vector<EclipseStop> stops = eclipse_stops(scan);
//   std::vector<EclipseEvent> events = eclipse_events(stops);

// One stop: the animation's step number (1 is the first step after the start, whose own
// picture is not a stop), the day count it shows and what it reports.
struct EclipseStop {
    std::int64_t step = 0;
    double day_count = 0;
    EclipseKind kind = EclipseKind::NoEclipse;
    bool operator==(const EclipseStop&) const = default;
};

// Beyond this distance from the reference instant (about 23,000 years) the hands and the
// calendar lose their meaning in the clock's arithmetic; a scan never steps past it.
inline constexpr double kCatalogueDayLimit = 0x1p23;

struct CatalogueScan {
    double start_day_count = 0;  // the epoch the animation starts from
    float step_hours = 0.5f;     // +0.5 forwards, -0.5 backwards (anything else: no stops)
    // The scan covers the steps whose day count does not pass this one in the direction of
    // the steps (inclusive); infinite for no end. It also ends at kCatalogueDayLimit.
    double end_day_count = 0;
    std::int64_t max_stops = 0;  // ends after this many stops; 0: no limit
};

// The fast scan, one stop at a time, for listings that write each stop as it is found: it
// holds nothing but the clock state, so its memory does not grow with the stops. It jumps over
// the steps where the hands cannot show an eclipse and steps one by one through the rest,
// replaying the animation's day counts exactly. max_stops is the caller's business.
//   EclipseScanner scanner(scan);
//   while (const std::optional<EclipseStop> stop = scanner.next()) write(*stop);
class EclipseScanner {
  public:
    explicit EclipseScanner(const CatalogueScan& scan);
    // The next stop; nullopt once the scan has reached its end (and for ever after).
    std::optional<EclipseStop> next();
    // Moves the end of the scan (inclusive, as CatalogueScan::end_day_count); it never goes
    // past kCatalogueDayLimit.
    void end_at(double day_count) { scan_.end_day_count = day_count; }
    double end_day_count() const { return scan_.end_day_count; }

  private:
    CatalogueScan scan_;
    ClockState state_;
    double step_ = 0;
    std::int64_t step_number_ = 0;
    bool ended_ = false;
};

// The fast scan, whole: every stop of EclipseScanner up to max_stops.
std::vector<EclipseStop> eclipse_stops(const CatalogueScan& scan);
// The reference: every step taken and tested, as the animation does. Same result, far slower.
std::vector<EclipseStop> eclipse_stops_plain(const CatalogueScan& scan);

enum class EclipseFamily : std::uint8_t { Solar, Lunar };
// The family of an eclipse kind (NoEclipse counts as lunar; it never stands in a stop).
EclipseFamily eclipse_family(EclipseKind kind);
// Whether `a` is a stronger eclipse than `b` of the same family: total, partial, penumbral.
bool stronger_eclipse(EclipseKind a, EclipseKind b);

// One eclipse: consecutive stops of one family, each within one day of the one before. First
// and last are in the order of the scan (the latest stop comes first in a backward scan).
struct EclipseEvent {
    EclipseFamily family = EclipseFamily::Solar;
    EclipseKind strongest = EclipseKind::NoEclipse;
    std::int64_t stop_count = 0;
    EclipseStop first, last;
    bool operator==(const EclipseEvent&) const = default;
};
std::vector<EclipseEvent> eclipse_events(const std::vector<EclipseStop>& stops);

// The same grouping one stop at a time, holding only the eclipse still open:
//   EclipseGrouper grouper;
//   for each stop: if (auto done = grouper.add(stop)) write(*done);
//   if (auto last = grouper.finish()) write(*last);
class EclipseGrouper {
  public:
    // Adds the next stop of the scan; returns the eclipse it closes when it starts a new one.
    std::optional<EclipseEvent> add(const EclipseStop& stop);
    // The eclipse still open, taken out; nullopt when there is none.
    std::optional<EclipseEvent> finish();
    // The eclipse still open, nullptr when there is none.
    const EclipseEvent* open() const { return open_ ? &*open_ : nullptr; }
    // Whether `stop` would join the open eclipse rather than start a new one.
    bool joins(const EclipseStop& stop) const;

  private:
    std::optional<EclipseEvent> open_;
};

// ---------------------------------------------------------------------------------------------
// The program (clock/program.cpp, clock/dial.cpp, clock/animation.cpp)
// ---------------------------------------------------------------------------------------------
// The clock program: the runtime runs it on its program thread. It never returns; it ends in
// end_program or is parked by the runtime.
[[noreturn]] void run_clock(Runtime& rt);

// The column at which the introduction and the epoch dialog print their texts.
inline constexpr std::int32_t kDialogTextColumn = 10;

// The introductory page: 29 lines printed at kDialogTextColumn from the top of a cleared page;
// an empty entry is a line break alone. The last line break scrolls the page by one row, so the
// texts end up on rows 1 to 27 with the start prompt on row 29.
std::span<const RtString> introduction_lines();

// Clears the page and asks year, month, day and Greenwich time, with today's date at 13:00 as
// the defaults; sets year, month, day and day_fraction.
void enter_epoch(Runtime& rt, ClockState& state);

// How the epoch dialog reads a typed time answer. Empty: the default, 13 hours. BadFormat: too
// short (three characters or fewer, or four with a colon third), the dialog warns and asks
// again. Otherwise the hour is the first character (of four) or the first two (of five or more)
// plus the last two as minutes / 60, in extended precision stored double; OutOfRange when that
// lies outside 0 to 24 hours (asked again without a word).
enum class TimeAnswer : std::uint8_t { Empty, Accepted, BadFormat, OutOfRange };
TimeAnswer read_time_answer(Runtime& rt, const RtString& typed, double& hour);
// Stores the dialog's accepted answers: year, month and day as the numeric prompts deliver
// them (single), day_fraction = hour / 24 in double. Anything that takes an epoch from
// elsewhere goes through here and then day_count_from_epoch, exactly like the dialog.
void set_epoch(ClockState& state, float year, float month, float day, double hour);

// The attribution line on row 2 of the dial (27 characters).
inline constexpr auto kAttribution = "Simulation: l'horloge d'Ulm"_cp437;
static_assert(kAttribution.size() == 27);

// One of the 12 ring points, one every 30 degrees anticlockwise from the right (index 0 at
// 0 degrees, 3 at the top); whole pixel positions on a radius of 210 around (320, 240).
struct DialPoint {
    float x, y;
};
DialPoint dial_point(int index);

// The whole picture for `state` on a page the caller has just cleared. Leaves the text cursor
// at row 5, column 1 (after the last hour label) and the foreground colour at 15.
void draw_clock(Runtime& rt, const ClockState& state);
void draw_sun_hand(Runtime& rt, float angle, float colour);
void draw_moon_hand(Runtime& rt, double angle, float colour);
void draw_dial(Runtime& rt, float day, float month, float year, double day_fraction, float colour);
void draw_draconic_hand(Runtime& rt, double angle, float colour);

// The date and time lines of the dial as draw_dial prints them: ' 6. 2.2027' (a year that does
// not fit four places widens behind a '%') and '  9: 0' (' 24: 0' a hair before midnight).
// The time is the hour rounded down to a thousandth after adding one; both parts come from it.
struct DialTime {
    double hours = 0;   // whole hours, 0 to 24
    float minutes = 0;  // whole minutes, 0 to 59
};
DialTime dial_time(double day_fraction);
RtString dial_date_text(Runtime& rt, float day, float month, float year);
RtString dial_time_text(Runtime& rt, double day_fraction);

// Prints the two status lines of an eclipse at the text cursor (nothing when there is none)
// and returns what it found.
EclipseKind report_eclipses(Runtime& rt, const ClockState& state);

// Half-hour steps forwards or backwards until the program ends; never returns.
[[noreturn]] void run_animation(Runtime& rt, ClockState& state);

}  // namespace ulm
