// Civil time for the command line: the clock's calendar as plain numbers, time zones (--tz), and
// the date and time texts of instants in a zone.
//
// Owns
//   - The calendar arithmetic of the listings: the proleptic Gregorian calendar with
//     astronomical years, the one the dial counts in (it never switches to the Julian calendar),
//     in exact integers for any year.
//   - Zones: IANA names looked up in the system's time-zone database (through the date library,
//     which reads /usr/share/zoneinfo), "local" for the machine's zone, UTC by default.
//   - The reading of epochs typed in a zone, and the words "now" and "today".
//
// Threads
//   Pure but for the zone lookup, which the date library guards itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace date {
class time_zone;
}

namespace ulm::cli {

// Julian Day (UT) of 1970-01-01 00:00.
inline constexpr double kJulianDayOfUnixTime = 2440587.5;
inline constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 of a date (proleptic Gregorian, astronomical year). Days past the end of
// the month carry into the next, as they do on the dial.
std::int64_t days_of_date(std::int64_t year, int month, int day);

// An instant: whole days since 1970-01-01 and the second of that day (0 to 86399), so that
// any year the tool can be given fits.
struct Instant {
    std::int64_t days = 0;
    std::int64_t second = 0;
    // Carries `second` into `days` so that it lies in 0..86399.
    Instant normalised() const;
    double julian_day() const {
        return static_cast<double>(days) + static_cast<double>(second) / kSecondsPerDay +
               kJulianDayOfUnixTime;
    }
};

struct CivilTime {
    std::int64_t year = 0;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CivilTime civil_of(Instant instant);
Instant instant_of(const CivilTime& civil);

// The minute nearest a Julian Day (UT); halves round up, as the real-eclipse table rounds.
Instant instant_of_julian_day_minute(double jd);

// The rule that a zone file of the database gives, in its last line, for every year after its
// list of changes (POSIX TZ form, such as "CET-1CEST,M3.5.0,M10.5.0/3"): the date library
// stops at the list, so the rule is applied here.
struct ZoneRule {
    // A day of the year on which the clocks change, and the local time of the change (in the
    // time in force before it), in seconds.
    struct Change {
        char form = 'M';  // 'M': month.week.weekday; 'J': day 1..365 without 29 February;
                          // 'N': day 0..365 with it
        int month = 0, week = 0, weekday = 0, day = 0;
        std::int64_t time = 2 * 3600;
    };
    std::int64_t standard_offset = 0;  // seconds east of Greenwich
    std::optional<std::int64_t> summer_offset;
    Change start, end;  // of summer time
    // The offset at an instant under this rule.
    std::int64_t offset_at(Instant utc) const;
};
// Nothing for a text that is not such a rule.
std::optional<ZoneRule> parse_zone_rule(std::string_view text);

// A time zone, or Greenwich time.
class Zone {
  public:
    // UTC: the listings as they are without --tz.
    Zone() = default;
    // --tz NAME: an IANA name ("Europe/Berlin"), "UTC", or "local" (the zone named by the TZ
    // variable, else the machine's /etc/localtime). Throws UsageError for a name the database
    // does not have.
    static Zone named(const std::string& name);

    // Whether --tz was given: the texts then carry the offset, also for UTC.
    bool given() const { return given_; }
    const std::string& name() const { return name_; }

    // The offset from UT, in seconds, at an instant: the zone's rules where its entries reach.
    // Before its first entry the database gives the town's local mean time (LMT), and that is
    // used; after its list of changes (2037 in Debian's files) the zone file's rule for later
    // years.
    std::int64_t offset_at(Instant utc) const;

    // The instant of a local date and time. A time that falls twice (clocks turned back) is
    // the first of the two; one that the zone skips (clocks turned forward) throws UsageError
    // naming `typed`.
    Instant from_local(Instant local, const std::string& typed) const;

  private:
    const date::time_zone* zone_ = nullptr;  // null: UTC
    std::shared_ptr<const ZoneRule> rule_;   // the file's rule for after its list, if any
    std::string name_ = "UTC";
    bool given_ = false;
};

// The date and time of an instant in a zone, ISO 8601: "2027-02-06" and "10:00" (seconds only
// when the offset has them, as local mean time does), the time followed by its offset
// ("10:00+01:00") when --tz was given. Year 24:00 does not occur: midnight starts the next day.
struct IsoTexts {
    std::string date, time;
};
IsoTexts iso_texts(const Zone& zone, Instant utc);

// An epoch as typed, read in a zone: "now" (this minute), "today" (today's date in the zone at
// 13:00, the dialog's default time; without --tz the date the dialog offers, the machine's), or
// 'Y-M-D HH:MM' in the zone's local time. The result is
// the same instant as the clock's dialog answers in Greenwich time, rounded to the minute.
// Without --tz (UTC) a typed epoch is returned as parse_epoch reads it.
// The Greenwich epoch must fall in `years`.
EpochText read_epoch(const std::string& text, const Zone& zone, const EpochYears& years);

// Adds --tz to a command, with its help text; its value goes to `name`.
CLI::Option* add_zone_option(CLI::App& command, std::string& name);

// The instant of a Greenwich epoch's answers (year, month, day, hours:minutes).
Instant instant_of_epoch(const EpochText& epoch);

}  // namespace ulm::cli
