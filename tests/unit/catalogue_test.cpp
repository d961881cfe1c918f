// The eclipse catalogue: the fast scan against the plain step-by-step scan (the reference), the
// ends of a scan, and the grouping of stops into eclipses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clock/clock.h"

namespace ulm {
namespace {

double day_count_of(float year, float month, float day, double hour) {
    ClockState state;
    set_epoch(state, year, month, day, hour);
    day_count_from_epoch(state);
    return state.day_count;
}

CatalogueScan scan_of(double start, float step_hours, double days) {
    CatalogueScan scan;
    scan.start_day_count = start;
    scan.step_hours = step_hours;
    scan.end_day_count = start + (step_hours > 0 ? days : -days);
    return scan;
}

// Long spans in both directions, three thousand years in all, at starts on and off the
// half-hour grid, in the far past and the far future.
TEST(CatalogueTest, FastScanFindsExactlyThePlainScansStops) {
    struct Span {
        float year, month, day;
        double hour;
        float step_hours;
        double years;
    };
    const Span spans[] = {
        {-4500, 1, 1, 7 + 13 / 60.0, 0.5f, 500},
        {9900, 6, 15, 13, -0.5f, 500},
        {1800, 1, 1, 0, 0.5f, 400},
        {2200, 12, 31, 23.5, -0.5f, 400},
        {-1000, 3, 1, 13, 0.5f, 300},
        {6000, 7, 4, 2.75, -0.5f, 300},
        {4000, 1, 1, 13, 0.5f, 300},
        {0, 1, 1, 13, -0.5f, 300},
    };
    for (const Span& s : spans) {
        const CatalogueScan scan =
            scan_of(day_count_of(s.year, s.month, s.day, s.hour), s.step_hours, s.years * 365.25);
        const std::vector<EclipseStop> plain = eclipse_stops_plain(scan);
        ASSERT_FALSE(plain.empty()) << s.year;
        EXPECT_TRUE(eclipse_stops(scan) == plain) << s.year << " step " << s.step_hours;
    }
}

// Where the day counts cross into a coarser binade, the animation's additions round; the fast
// scan must land on the same day counts there too. And no scan passes the limit.
TEST(CatalogueTest, FastScanKeepsTheRoundingOfTheAdditionsAndStopsAtTheLimit) {
    const CatalogueScan scans[] = {
        scan_of(0x1p22 - 5 + 0x1p-31, 0.5f, 30 * 365.25),
        scan_of(-(0x1p22 - 5 + 0x1p-31), -0.5f, 30 * 365.25),
        scan_of(kCatalogueDayLimit - 20 * 365.25, 0.5f, std::numeric_limits<double>::infinity()),
        scan_of(-kCatalogueDayLimit + 20 * 365.25, -0.5f, std::numeric_limits<double>::infinity()),
    };
    for (const CatalogueScan& scan : scans) {
        const std::vector<EclipseStop> plain = eclipse_stops_plain(scan);
        ASSERT_FALSE(plain.empty()) << scan.start_day_count;
        EXPECT_TRUE(eclipse_stops(scan) == plain) << scan.start_day_count;
        EXPECT_LE(std::fabs(plain.back().day_count), kCatalogueDayLimit);
    }
}

// The reference instant is itself a new moon near a node: the very first step stops. Ends and
// counts cut both scans at the same stop, an end on a stop's own day count included.
TEST(CatalogueTest, ScansEndAtTheSameStop) {
    const double start = day_count_of(2015, 3, 20, 9.75);
    const std::vector<EclipseStop> year = eclipse_stops_plain(scan_of(start, 0.5f, 365.25));
    ASSERT_GE(year.size(), 8u);
    EXPECT_EQ(year[0].step, 1);
    EXPECT_EQ(year[0].kind, EclipseKind::SolarPartial);

    for (std::int64_t count : {1, 2, 5, 8}) {
        CatalogueScan scan = scan_of(start, 0.5f, std::numeric_limits<double>::infinity());
        scan.max_stops = count;
        const std::vector<EclipseStop> fast = eclipse_stops(scan);
        EXPECT_TRUE(fast == eclipse_stops_plain(scan)) << count;
        EXPECT_TRUE(fast == std::vector<EclipseStop>(year.begin(), year.begin() + count)) << count;
    }
    for (std::size_t k : {std::size_t{0}, std::size_t{3}, std::size_t{6}}) {
        CatalogueScan scan = scan_of(start, 0.5f, 0);
        scan.end_day_count = year[k].day_count;  // inclusive
        EXPECT_TRUE(eclipse_stops(scan) ==
                    std::vector<EclipseStop>(year.begin(), year.begin() + k + 1))
            << k;
        scan.end_day_count = std::nextafter(year[k].day_count, -1e9);
        EXPECT_TRUE(eclipse_stops(scan) == std::vector<EclipseStop>(year.begin(), year.begin() + k))
            << k;
    }

    // Backwards from a year later, the same stops come in the opposite order.
    CatalogueScan back = scan_of(year.back().day_count, -0.5f, 0);
    back.end_day_count = year.front().day_count - 1e-6;
    const std::vector<EclipseStop> backwards = eclipse_stops(back);
    EXPECT_TRUE(backwards == eclipse_stops_plain(back));
    ASSERT_EQ(backwards.size(), year.size() - 1);  // the start itself is not a stop
    for (std::size_t i = 0; i < backwards.size(); ++i) {
        const EclipseStop& forward = year[year.size() - 2 - i];
        EXPECT_NEAR(backwards[i].day_count, forward.day_count, 1e-6) << i;
        EXPECT_EQ(backwards[i].kind, forward.kind) << i;
    }
}

TEST(CatalogueTest, AStepOfNeitherDirectionListsNothing) {
    CatalogueScan scan = scan_of(0, 0.0f, 100);
    scan.end_day_count = 100;
    EXPECT_TRUE(eclipse_stops(scan).empty());
    EXPECT_TRUE(eclipse_stops_plain(scan).empty());
}

TEST(CatalogueTest, StopsOfOneFamilyWithinADayMakeOneEclipse) {
    using K = EclipseKind;
    const std::vector<EclipseStop> stops = {
        {1, 10.00, K::SolarPartial},     {2, 10.02, K::SolarTotal},     {3, 10.04, K::SolarPartial},
        {700, 24.70, K::LunarPenumbral}, {701, 24.72, K::LunarPartial},  // strongest: partial
        {749, 25.72, K::LunarPenumbral},  // exactly one day after the last: the same eclipse
        {800, 26.78, K::LunarPenumbral},  // more than a day after: a new one
        {801, 26.80, K::SolarPartial},    // another family at once: a new one
    };
    const std::vector<EclipseEvent> events = eclipse_events(stops);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0],
              (EclipseEvent{EclipseFamily::Solar, K::SolarTotal, 3, stops[0], stops[2]}));
    EXPECT_EQ(events[1],
              (EclipseEvent{EclipseFamily::Lunar, K::LunarPartial, 3, stops[3], stops[5]}));
    EXPECT_EQ(events[2],
              (EclipseEvent{EclipseFamily::Lunar, K::LunarPenumbral, 1, stops[6], stops[6]}));
    EXPECT_EQ(events[3],
              (EclipseEvent{EclipseFamily::Solar, K::SolarPartial, 1, stops[7], stops[7]}));

    // A backward scan lists the latest stop first; first and last follow the listing.
    const std::vector<EclipseStop> backwards = {{1, 5.0, K::LunarTotal},
                                                {2, 4.98, K::LunarPartial}};
    EXPECT_EQ(eclipse_events(backwards),
              (std::vector<EclipseEvent>{
                  {EclipseFamily::Lunar, K::LunarTotal, 2, backwards[0], backwards[1]}}));
    EXPECT_TRUE(eclipse_events({}).empty());
}

// The scanner that listings drive stop by stop: the same stops as the whole scan, an end moved
// while it runs taken at once, and nothing more once it has ended.
TEST(CatalogueTest, TheScannerYieldsTheScansStopsOneAtATime) {
    const double start = day_count_of(2027, 1, 1, 13);
    const CatalogueScan year = scan_of(start, 0.5f, 365.25);
    const std::vector<EclipseStop> whole = eclipse_stops(year);
    ASSERT_GE(whole.size(), 8u);

    EclipseScanner scanner(year);
    std::vector<EclipseStop> one_by_one;
    while (const std::optional<EclipseStop> stop = scanner.next()) {
        one_by_one.push_back(*stop);
        // Half way through, the end moves to the fifth stop: the scan ends on it.
        if (one_by_one.size() == 3) scanner.end_at(whole[4].day_count);
    }
    EXPECT_TRUE(one_by_one == std::vector<EclipseStop>(whole.begin(), whole.begin() + 5));
    EXPECT_FALSE(scanner.next().has_value());
}

}  // namespace
}  // namespace ulm
