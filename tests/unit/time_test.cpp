// The time base, the emulated timer tick count and date_text.
#include <cstdint>
#include <ctime>
#include <vector>

#include "test_support.h"

namespace ulm {
namespace {

using testing::RuntimeTest;

// Seconds since the epoch of a UTC date and time (the test clocks use UTC as local time).
std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&tm));
}

// A calendar that moves on to the next second after a number of reads, and a local time
// `zone_seconds` ahead of UTC.
class SteppingClock final : public Clock {
  public:
    std::int64_t calendar = 0;
    int reads_before_next_second = 3;
    int calendar_reads = 0;
    std::uint32_t ms = 0;
    std::uint32_t ms_at_next_second = 0;
    std::int64_t zone_seconds = 0;
    bool local_time_works = true;

    std::uint32_t run_time_ms() override { return ms; }
    std::int64_t calendar_seconds() override {
        if (calendar != -1 && ++calendar_reads == reads_before_next_second) {
            ++calendar;
            ms = ms_at_next_second;
        }
        return calendar;
    }
    bool local_time(std::int64_t t, std::tm& out) override {
        if (!local_time_works) return false;
        std::time_t tt = static_cast<std::time_t>(t + zone_seconds);
        return gmtime_r(&tt, &out) != nullptr;
    }
};

class TimeTest : public RuntimeTest {
  protected:
    void use(Clock& c) { rt.clock = &c; }
    std::uint32_t tick_bytes() {
        const auto& mem = rt.low_memory;
        return mem[lowmem::kTickCount] | mem[lowmem::kTickCount + 1] << 8 |
               mem[lowmem::kTickCount + 2] << 16;
    }
    // Time base at `start_ms_of_day`, read `elapsed_ms` later.
    std::uint32_t ticks_after(std::uint32_t start_clock, std::uint32_t start_ms_of_day,
                              std::uint32_t elapsed_ms) {
        rt.time.start_clock = start_clock;
        rt.time.start_ms_of_day = start_ms_of_day;
        clock.ms = start_clock + elapsed_ms;
        update_tick_count(rt);
        return tick_bytes();
    }
};

TEST_F(TimeTest, TimeBaseStartsOnTheNextWholeSecond) {
    SteppingClock stepping;
    stepping.calendar = utc(2026, 3, 18, 7, 29, 59);
    stepping.reads_before_next_second = 5;
    stepping.ms = 100;
    stepping.ms_at_next_second = 740;
    use(stepping);
    establish_time_base(rt);
    EXPECT_EQ(stepping.calendar_reads, 5);  // kept reading until the second changed
    EXPECT_EQ(rt.time.start_clock, 740u);
    EXPECT_EQ(rt.time.start_ms_of_day, (7u * 3600 + 30 * 60) * 1000);
}

// A calendar that only moves on while the caller sleeps: sleep_until_second wakes early
// `early_wakes` times (as a signal would end it), then at the boundary asked for.
class SleepingClock final : public Clock {
  public:
    std::int64_t calendar = 0;
    int calendar_reads = 0;
    int early_wakes = 0;
    std::vector<std::int64_t> sleeps;  // the seconds asked for
    std::uint32_t ms = 0;
    std::uint32_t ms_at_next_second = 0;

    std::uint32_t run_time_ms() override { return ms; }
    std::int64_t calendar_seconds() override {
        ++calendar_reads;
        return calendar;
    }
    bool local_time(std::int64_t t, std::tm& out) override {
        std::time_t tt = static_cast<std::time_t>(t);
        return gmtime_r(&tt, &out) != nullptr;
    }
    void sleep_until_second(std::int64_t t) override {
        sleeps.push_back(t);
        if (early_wakes > 0) {
            --early_wakes;
            return;
        }
        calendar = t;
        ms = ms_at_next_second;
    }
};

TEST_F(TimeTest, TimeBaseSleepsUntilTheBoundaryInsteadOfReadingTheCalendarRoundAndRound) {
    for (int early_wakes : {0, 2}) {
        SCOPED_TRACE(early_wakes);
        SleepingClock sleeping;
        sleeping.calendar = utc(2026, 3, 18, 7, 29, 59);
        sleeping.early_wakes = early_wakes;
        sleeping.ms = 20;
        sleeping.ms_at_next_second = 985;
        use(sleeping);
        establish_time_base(rt);
        // One read before and one after each sleep, every sleep aimed at the same boundary.
        const std::vector<std::int64_t> boundary(early_wakes + 1, utc(2026, 3, 18, 7, 30, 0));
        EXPECT_EQ(sleeping.sleeps, boundary);
        EXPECT_EQ(sleeping.calendar_reads, early_wakes + 2);
        EXPECT_EQ(rt.time.start_clock, 985u);
        EXPECT_EQ(rt.time.start_ms_of_day, (7u * 3600 + 30 * 60) * 1000);
    }
}

TEST(SystemClockTest, SleepEndsOnTheSecondTheCalendarThenReads) {
    // The calendar and the sleep must read one clock: a calendar that turned over later than the
    // sleep woke would send the start into a second sleep, a whole second more.
    SystemClock& clock = system_clock();
    const std::int64_t t0 = clock.calendar_seconds();
    ASSERT_NE(t0, -1);
    clock.sleep_until_second(t0 + 1);
    EXPECT_GE(clock.calendar_seconds(), t0 + 1);
}

TEST_F(TimeTest, WithoutCalendarTheTimeBaseStartsAtOnceFromLocalTimeZero) {
    SteppingClock stepping;
    stepping.calendar = -1;
    stepping.zone_seconds = 3600;  // local time 0 is 01:00:00
    stepping.ms = 55;
    use(stepping);
    establish_time_base(rt);
    EXPECT_EQ(rt.time.start_clock, 55u);
    EXPECT_EQ(rt.time.start_ms_of_day, 3600u * 1000);

    stepping.local_time_works = false;
    rt.time.start_ms_of_day = 1;
    establish_time_base(rt);
    EXPECT_EQ(rt.time.start_ms_of_day, 0u);
}

TEST_F(TimeTest, TickCountIsStoredLittleEndianInLowMemory) {
    rt.low_memory[lowmem::kTickCount + 3] = 0;
    // Started at 07:30:00, read 10 s later: 27,010,000 ms * 0.0182 = 491,582 = 0x07803E.
    EXPECT_EQ(ticks_after(5000, 27000000, 10000), 491582u);
    EXPECT_EQ(rt.low_memory[lowmem::kTickCount], 0x3E);
    EXPECT_EQ(rt.low_memory[lowmem::kTickCount + 1], 0x80);
    EXPECT_EQ(rt.low_memory[lowmem::kTickCount + 2], 0x07);
    EXPECT_EQ(rt.low_memory[lowmem::kTickCount + 3], 0);  // the high byte stays 0
    EXPECT_EQ(ticks_after(0, 0, 0), 0u);
    EXPECT_EQ(ticks_after(0, 0, 1000), 18u);  // 18.2 truncated
}

TEST_F(TimeTest, TickCountRestartsAtMidnight) {
    const std::uint32_t last_second = 86399000;             // 23:59:59
    EXPECT_EQ(ticks_after(0, last_second, 999), 1572479u);  // 86,399,999 * 0.0182 = 1,572,479.98
    EXPECT_EQ(ticks_after(0, last_second, 1000), 0u);
    EXPECT_EQ(ticks_after(0, last_second, 1500), 9u);
    // The millisecond counter wrapping round 2^32 does not disturb the count.
    EXPECT_EQ(ticks_after(0xFFFFFF00u, 27000000, 10000), 491582u);
}

TEST_F(TimeTest, DateTextIsMonthDayYearWithLeadingZeros) {
    struct Case {
        std::int64_t t;
        const char* want;
    };
    const Case cases[] = {
        {utc(2027, 1, 1, 0, 0, 0), "01-01-2027"},
        {utc(2026, 3, 7, 12, 0, 0), "03-07-2026"},
        {utc(2026, 12, 31, 23, 59, 59), "12-31-2026"},
        {utc(1999, 10, 9, 8, 0, 0), "10-09-1999"},
    };
    for (const Case& c : cases) {
        clock.calendar = c.t;
        EXPECT_EQ(date_text(rt), c.want);
    }
    EXPECT_EQ(rt.errors.pending_error.load(), 0);
}

TEST_F(TimeTest, DateTextWithoutCalendarIsErrorFiveAndEmpty) {
    clock.calendar = -1;
    EXPECT_EQ(date_text(rt), "");
    EXPECT_EQ(rt.errors.pending_error.load(), 5);

    rt.errors.pending_error = 0;
    clock.calendar = utc(2027, 1, 1, 0, 0, 0);
    clock.local_time_works = false;
    EXPECT_EQ(date_text(rt), "");
    EXPECT_EQ(rt.errors.pending_error.load(), 5);
}

TEST_F(TimeTest, DateTextWorksWhileAnErrorIsPending) {
    raise_error(rt, 9);
    clock.calendar = utc(2027, 1, 1, 0, 0, 0);
    EXPECT_EQ(date_text(rt), "01-01-2027");
    EXPECT_EQ(rt.errors.pending_error.load(), 9);
}

}  // namespace
}  // namespace ulm
