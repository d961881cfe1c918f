// Calendars of eclipses: iCalendar files (RFC 5545) that calendar programs import.
//
// Owns
//   - The calendar's text: CRLF lines folded at 75 octets, TEXT values escaped, one VEVENT per
//     eclipse with a UID that names the eclipse itself, so that importing a newer file updates
//     the events instead of adding them twice.
//   - The years a calendar can hold: DATE-TIME values have four-digit years, and readers take
//     years 1 to 9999.
//
// Threads
//   Pure: the writer returns text, the caller writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/zone.h"

namespace ulm::cli {

inline constexpr std::int64_t kCalendarFirstYear = 1;
inline constexpr std::int64_t kCalendarLastYear = 9999;
bool calendar_holds(Instant utc);

struct CalendarEvent {
    std::string uid;
    Instant start;
    std::optional<Instant> end;  // none: an event at an instant (DTSTART alone)
    std::string summary;         // UTF-8
    std::string description;     // UTF-8
};

// The calendar's opening lines (VCALENDAR, VERSION, PRODID, its name); `stamp` is DTSTAMP of
// every event, the time the file was made.
std::string calendar_begin(const std::string& name);
// One VEVENT. Both instants must be ones calendar_holds.
std::string calendar_event(const CalendarEvent& event, Instant stamp);
std::string calendar_end();

// A content line as RFC 5545 wants it: folded so that no line exceeds 75 octets (without its
// CRLF), never inside a UTF-8 character, each continuation starting with a blank.
std::string calendar_line(const std::string& line);
// TEXT escaping: backslash, semicolon, comma and newline.
std::string calendar_text(const std::string& text);
// 'YYYYMMDDTHHMMSSZ'.
std::string calendar_time(Instant utc);

// The number of the lunation an instant belongs to (Brown's numbering: lunation 1 began with
// the new moon of 1923-01-17): an eclipse's identity that does not depend on where a list
// started or on minutes of difference in its times. Solar eclipses fall at new moon, lunar ones
// at full moon, half a lunation later.
std::int64_t lunation_of(double jd_ut, bool full_moon);

}  // namespace ulm::cli
