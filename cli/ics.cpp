// iCalendar files of eclipses.
#include "cli/ics.h"

#include <cmath>
#include <cstdio>

#include "ulm_version.h"

namespace ulm::cli {

namespace {

// RFC 5545 limits a content line to 75 octets, not counting its CRLF, and calendar_line folds at
// this width.
constexpr std::size_t kLineOctets = 75;
constexpr const char* kCrlf = "\r\n";

// Mean length of a lunation and the new moon that starts lunation 1 (1923-01-17 02:41 UT).
constexpr double kSynodicMonth = 29.530588853;
constexpr double kLunationOneNewMoon = 2423436.6115;

}  // namespace

// Converts to a civil date and keeps years 1 to 9999, the four-digit years that calendar_time's
// %04lld format writes at a fixed width.
bool calendar_holds(Instant utc) {
    const CivilTime c = civil_of(utc);
    return c.year >= kCalendarFirstYear && c.year <= kCalendarLastYear;
}

std::string calendar_line(const std::string& line) {
    std::string out;
    std::size_t start = 0;
    std::size_t room = kLineOctets;
    // Each pass cuts one piece, so a 160-byte ASCII line gives 75 bytes, then a blank and 74, then
    // a blank and the last 11, and no output line exceeds 75 octets.
    while (line.size() - start > room) {
        std::size_t cut = start + room;
        // Back to the first byte of a UTF-8 character.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line, start, cut - start);
        out += kCrlf;
        out += ' ';
        start = cut;
        room = kLineOctets - 1;  // the blank that starts a continuation counts
    }
    out.append(line, start, std::string::npos);
    out += kCrlf;
    return out;
}

std::string calendar_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ';':
                out += "\\;";
                break;
            case ',':
                out += "\\,";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string calendar_time(Instant utc) {
    const CivilTime c = civil_of(utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld%02d%02dT%02d%02d%02dZ", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute, c.second);
    return text;
}

std::string calendar_begin(const std::string& name) {
    return calendar_line("BEGIN:VCALENDAR") + calendar_line("VERSION:2.0") +
           calendar_line(std::string("PRODID:-//ulmclock//ulmclock-cli ") + kVersion + "//EN") +
           calendar_line("CALSCALE:GREGORIAN") + calendar_line("METHOD:PUBLISH") +
           calendar_line("X-WR-CALNAME:" + calendar_text(name));
}

// Properties go out in a fixed order, each folded by calendar_line, and DTEND is written only when
// the event has an end.
std::string calendar_event(const CalendarEvent& event, Instant stamp) {
    std::string out = calendar_line("BEGIN:VEVENT");
    out += calendar_line("UID:" + event.uid);
    out += calendar_line("DTSTAMP:" + calendar_time(stamp));
    out += calendar_line("DTSTART:" + calendar_time(event.start));
    if (event.end) out += calendar_line("DTEND:" + calendar_time(*event.end));
    out += calendar_line("SUMMARY:" + calendar_text(event.summary));
    out += calendar_line("DESCRIPTION:" + calendar_text(event.description));
    out += calendar_line("TRANSP:TRANSPARENT");
    out += calendar_line("END:VEVENT");
    return out;
}

std::string calendar_end() {
    return calendar_line("END:VCALENDAR");
}

std::int64_t lunation_of(double jd_ut, bool full_moon) {
    // Full moons are counted from half a lunation after the reference new moon. Rounding the count
    // of months to the nearest whole number and adding one gives the lunation, so an instant 295.3
    // days after the reference is lunation 11, and minutes of difference leave it unchanged.
    const double new_moon = kLunationOneNewMoon + (full_moon ? kSynodicMonth / 2 : 0);
    return static_cast<std::int64_t>(std::llround((jd_ut - new_moon) / kSynodicMonth)) + 1;
}

}  // namespace ulm::cli
