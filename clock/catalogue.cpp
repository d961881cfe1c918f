// The eclipse catalogue: the stops that the animation would make, found without drawing, and
// the same stops grouped into eclipses.
//
// The plain scan takes every half-hour step and tests it, as the animation does. The fast scan
// gives the same stops in a small fraction of the time: most steps are nowhere near an eclipse,
// and how far they are tells how many steps may be passed over untested.
//
// Why a step can be passed over. A step stops only when the hands show an eclipse, and every
// kind needs both
//   (a) the lunar hand within 0.5 degrees of the solar hand or of its opposite (new or full
//       moon), and
//   (b) the lunar hand within 15.5 degrees of the draconic hand or of its opposite.
// The hands turn at fixed rates, so the angles that (a) and (b) look at move at fixed rates too:
//   - the solar hand gains kSolarRate - kLunarRate = 12.19075 degrees a day on the lunar hand,
//     always in the same sense (backwards in time, it loses them);
//   - the draconic hand gains kDraconicRate - kLunarRate = 13.22935135 degrees a day on it.
// One step is |step_hours| / 24 days (0.020833334 in single), so per step the solar-lunar
// separation moves by 12.19075 x 0.020833334 = 0.25397 degrees, monotonically, and the distance
// of the lunar hand from the nearer end of the draconic hand changes by at most 13.22935135 x
// 0.020833334 = 0.27561 degrees (it may go up or down).
//
// Take e, the separation solar minus lunar reduced to 0..180: new and full moon are e = 0 (and
// 180, the same thing), and (a) needs e within 0.5 of either end. Outside that window, the
// separation has to travel `ahead` degrees (180 - e forwards, e backwards) to reach the next
// new or full moon, and it gets within 0.5 of it only after travelling ahead - 0.5 degrees; on
// the way it stays between the window it has left and the one it approaches. So the next j
// steps cannot satisfy (a) while j x 0.25397 < ahead - 0.5. In the same way, with the lunar hand
// at a distance v from the nearer node, (b) cannot hold for the next j steps while
// j x 0.27561 <= v - 15.5. Either is enough to pass a step over.
//
// The tests themselves are made on angles rounded to single and with single-precision
// arithmetic, and the angles come from products of rate and day count in double. Their
// rounding is below 0.001 degrees for every day count within kCatalogueDayLimit (single
// precision at 360 is 0.00003 degrees; the double product near 10^9 is good to 10^-7), so both
// limits above are widened by kMargin = 0.05 degrees, fifty times that, before they are used.
// Inside each window the scan steps one step at a time and tests exactly as the animation does.
//
// The day counts themselves must be the animation's, bit for bit. It reaches the n-th step by
// n additions of the same double, each rounded; a jump replays them in one addition only where
// that provably gives the same bits, and otherwise adds one step at a time (advance_day_count).
#include <bit>
#include <cmath>
#include <cstdint>

#include "clock/clock.h"

namespace ulm {

namespace {

constexpr double kPhaseGain = kSolarRate - kLunarRate;    // 12.19075 degrees a day
constexpr double kNodeGain = kDraconicRate - kLunarRate;  // 13.22935135 degrees a day
constexpr double kPhaseLimit = 0.5;  // new-moon and full-moon distance of every stop
constexpr double kNodeLimit = 15.5;  // node distance of every stop, solar or lunar
constexpr double kMargin = 0.05;     // see the head of the file

bool valid_step(float step_hours) {
    return step_hours == 0.5f || step_hours == -0.5f;
}

// The step does not take the scan past its end (or out of the counts the clock can tell).
bool within_scan(const CatalogueScan& scan, double day_count) {
    if (!(std::fabs(day_count) <= kCatalogueDayLimit)) return false;
    return scan.step_hours > 0 ? !(day_count > scan.end_day_count)
                               : !(day_count < scan.end_day_count);
}

bool enough_stops(const CatalogueScan& scan, const std::vector<EclipseStop>& stops) {
    return scan.max_stops > 0 && static_cast<std::int64_t>(stops.size()) >= scan.max_stops;
}

// The largest power of two that divides v (finite, not zero).
double lowest_bit(double v) {
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
    const auto digits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    return std::ldexp(1.0, exponent - 53 + std::countr_zero(digits));
}

// day_count after n more steps, bit for bit as n additions of `step` would leave it.
//
// Let g be the smaller of the lowest set bits of x and step. Every partial sum x + i * step is a
// multiple of g, and while its magnitude stays below 2^53 g it is a double: then each of the n
// additions is exact, and so is their total x + n * step. The partial sums run monotonically
// from x to x + n * step, so the two ends bound them all. n * step is exact (step has 24
// significant bits, n far fewer than 29). If the true end lies below 2^53 g the one addition
// below is exact; if not, its rounded value cannot lie below 2^53 g either (2^53 g is a double
// and rounding is monotonic), so the test falls back to the additions one by one. Within the
// years the clock is used for, g is 2^-31 or coarser and 2^53 g at least 2^22 days: the jump
// is exact there.
double advance_day_count(double x, std::int64_t n, double step) {
    const double g = x == 0 ? lowest_bit(step) : std::fmin(lowest_bit(x), lowest_bit(step));
    const double bound = std::ldexp(g, 53);
    const double end = x + static_cast<double>(n) * step;
    if (n < (std::int64_t{1} << 28) && std::fabs(x) < bound && std::fabs(end) < bound) return end;
    for (std::int64_t i = 0; i < n; ++i) x = x + step;
    return x;
}

// How many of the next steps after `state` cannot stop (see the head of the file).
std::int64_t quiet_steps(const ClockState& state, bool forward, double step_days) {
    const double phase_per_step = kPhaseGain * step_days;
    const double node_per_step = kNodeGain * step_days;

    double e = std::fmod(state.sun_angle - state.moon_angle, 180.0);
    if (e < 0) e += 180;
    double n = std::fmod(state.draconic_angle - state.moon_angle, 180.0);
    if (n < 0) n += 180;
    if (!(e >= 0 && e <= 180 && n >= 0 && n <= 180)) return 0;  // no angle to tell (NaN)

    std::int64_t quiet = 0;
    const double window = kPhaseLimit + kMargin;
    if (std::fmin(e, 180 - e) >= window) {
        const double ahead = forward ? 180 - e : e;
        // j x phase_per_step < ahead - window for every j up to this.
        const double j = std::ceil((ahead - window) / phase_per_step) - 1;
        if (j > 0) quiet = static_cast<std::int64_t>(j);
    }
    const double node_distance = std::fmin(n, 180 - n);
    const double node_room = node_distance - (kNodeLimit + kMargin);
    if (node_room > 0) {
        const auto j = static_cast<std::int64_t>(std::floor(node_room / node_per_step));
        if (j > quiet) quiet = j;
    }
    return quiet;
}

}  // namespace

std::vector<EclipseStop> eclipse_stops_plain(const CatalogueScan& scan) {
    std::vector<EclipseStop> stops;
    if (!valid_step(scan.step_hours)) return stops;
    ClockState state;
    state.day_count = scan.start_day_count;
    state.step_hours = scan.step_hours;
    for (std::int64_t step = 1;; ++step) {
        step_clock(state);
        if (!within_scan(scan, state.day_count)) break;
        const EclipseKind kind = classify_eclipse(state);
        if (kind == EclipseKind::NoEclipse) continue;
        stops.push_back({step, state.day_count, kind});
        if (enough_stops(scan, stops)) break;
    }
    return stops;
}

EclipseScanner::EclipseScanner(const CatalogueScan& scan)
    : scan_(scan),
      // The same quotient that step_clock adds.
      step_(static_cast<double>(scan.step_hours / 24.0f)),
      ended_(!valid_step(scan.step_hours)) {
    state_.day_count = scan.start_day_count;
    state_.step_hours = scan.step_hours;
    compute_hands(state_);
}

std::optional<EclipseStop> EclipseScanner::next() {
    const bool forward = scan_.step_hours > 0;
    while (!ended_) {
        const std::int64_t quiet = quiet_steps(state_, forward, std::fabs(step_));
        if (quiet > 0) {
            const double landing = advance_day_count(state_.day_count, quiet, step_);
            // Nothing among the quiet steps stops, so an end among them ends the scan.
            if (!within_scan(scan_, landing)) break;
            state_.day_count = landing;
            step_number_ += quiet;
        }
        step_clock(state_);
        ++step_number_;
        if (!within_scan(scan_, state_.day_count)) break;
        const EclipseKind kind = classify_eclipse(state_);
        if (kind != EclipseKind::NoEclipse)
            return EclipseStop{step_number_, state_.day_count, kind};
    }
    ended_ = true;
    return std::nullopt;
}

std::vector<EclipseStop> eclipse_stops(const CatalogueScan& scan) {
    std::vector<EclipseStop> stops;
    EclipseScanner scanner(scan);
    while (!enough_stops(scan, stops)) {
        const std::optional<EclipseStop> stop = scanner.next();
        if (!stop) break;
        stops.push_back(*stop);
    }
    return stops;
}

EclipseFamily eclipse_family(EclipseKind kind) {
    return kind == EclipseKind::SolarTotal || kind == EclipseKind::SolarPartial
               ? EclipseFamily::Solar
               : EclipseFamily::Lunar;
}

bool stronger_eclipse(EclipseKind a, EclipseKind b) {
    // Within a family the kinds are declared from the strongest down.
    return a != EclipseKind::NoEclipse && b != EclipseKind::NoEclipse &&
           eclipse_family(a) == eclipse_family(b) && static_cast<int>(a) < static_cast<int>(b);
}

bool EclipseGrouper::joins(const EclipseStop& stop) const {
    return open_ && open_->family == eclipse_family(stop.kind) &&
           std::fabs(stop.day_count - open_->last.day_count) <= 1;
}

std::optional<EclipseEvent> EclipseGrouper::add(const EclipseStop& stop) {
    if (joins(stop)) {
        open_->last = stop;
        ++open_->stop_count;
        if (stronger_eclipse(stop.kind, open_->strongest)) open_->strongest = stop.kind;
        return std::nullopt;
    }
    std::optional<EclipseEvent> closed = std::move(open_);
    open_ = EclipseEvent{eclipse_family(stop.kind), stop.kind, 1, stop, stop};
    return closed;
}

std::optional<EclipseEvent> EclipseGrouper::finish() {
    std::optional<EclipseEvent> closed = std::move(open_);
    open_.reset();
    return closed;
}

std::vector<EclipseEvent> eclipse_events(const std::vector<EclipseStop>& stops) {
    std::vector<EclipseEvent> events;
    EclipseGrouper grouper;
    for (const EclipseStop& stop : stops) {
        if (std::optional<EclipseEvent> done = grouper.add(stop)) events.push_back(*done);
    }
    if (std::optional<EclipseEvent> last = grouper.finish()) events.push_back(*last);
    return events;
}

}  // namespace ulm
