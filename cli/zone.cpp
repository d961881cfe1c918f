// Civil time and time zones for the command line.
#include "cli/zone.h"

#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>

#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm::cli {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The date library counts years -32767 to 32767; the zone's offset beyond is its offset at the
// edge, which is the first or last entry of the zone anyway. About +-30000 years.
constexpr std::int64_t kZoneDayLimit = 10'950'000;
// The years an epoch typed in a zone may have: their instants fit the whole seconds of an
// std::int64_t.
constexpr double kZoneYearLimit = 1e9;

std::chrono::seconds clamped_seconds(Instant instant) {
    const Instant n = instant.normalised();
    std::int64_t days = n.days;
    std::int64_t second = n.second;
    if (days > kZoneDayLimit) days = kZoneDayLimit, second = 0;
    if (days < -kZoneDayLimit) days = -kZoneDayLimit, second = 0;
    return std::chrono::seconds{days * kSecondsPerDay + second};
}

std::string clock_text(std::int64_t seconds_of_day) {
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds_of_day / 3600),
                  static_cast<long long>(seconds_of_day / 60 % 60));
    return text;
}

const date::time_zone* locate(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        throw UsageError{"unknown time zone " + quoted_text(name) +
                         ": give an IANA name such as Europe/Berlin (the names are the files "
                         "under /usr/share/zoneinfo), UTC or local"};
    }
}

}  // namespace

std::int64_t days_of_date(std::int64_t year, int month, int day) {
    // Months out of 1..12 carry into the year first, days past the month's end into the next.
    year += floor_div(month - 1, 12);
    const auto m = static_cast<int>(month - 1 - 12 * floor_div(month - 1, 12) + 1);
    return days_from_civil(year, m, day) - kDayOfUnixEpoch;
}

Instant Instant::normalised() const {
    return {days + floor_div(second, kSecondsPerDay),
            second - kSecondsPerDay * floor_div(second, kSecondsPerDay)};
}

CivilTime civil_of(Instant instant) {
    const Instant n = instant.normalised();
    const CivilDate date = civil_from_days(n.days + kDayOfUnixEpoch);
    CivilTime c;
    c.year = date.year;
    c.month = date.month;
    c.day = date.day;
    c.hour = static_cast<int>(n.second / 3600);
    c.minute = static_cast<int>(n.second / 60 % 60);
    c.second = static_cast<int>(n.second % 60);
    return c;
}

Instant instant_of(const CivilTime& c) {
    return Instant{days_of_date(c.year, c.month, c.day),
                   c.hour * 3600LL + c.minute * 60LL + c.second}
        .normalised();
}

Instant instant_of_julian_day_minute(double jd) {
    const auto minutes =
        static_cast<std::int64_t>(std::floor((jd - kJulianDayOfUnixTime) * 1440.0 + 0.5));
    return Instant{0, minutes * 60}.normalised();
}

Zone Zone::named(const std::string& name) {
    Zone zone;
    zone.given_ = true;
    if (name.empty()) throw UsageError{"--tz needs a zone name"};
    if (name == "UTC") return zone;
    if (name == "local") {
        // The TZ variable names the user's zone where it is set (":Europe/Berlin" too); the
        // machine's /etc/localtime otherwise.
        if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
            const std::string variable = tz[0] == ':' ? tz + 1 : tz;
            try {
                zone.zone_ = date::locate_zone(variable);
            } catch (const std::exception&) {
                throw UsageError{"--tz local: the TZ variable " + quoted_text(variable) +
                                 " names no zone of the time-zone database"};
            }
        } else {
            try {
                zone.zone_ = date::current_zone();
            } catch (const std::exception& e) {
                throw UsageError{std::string("--tz local: the machine's zone is unknown: ") +
                                 e.what()};
            }
        }
    } else {
        zone.zone_ = locate(name);
    }
    zone.name_ = std::string(zone.zone_->name());
    // The rule for the years after the file's list: its last line (zone files of version 2 and
    // later end with it).
    std::ifstream file("/usr/share/zoneinfo/" + zone.name_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() > 2 && bytes.back() == '\n') {
        const std::size_t start = bytes.rfind('\n', bytes.size() - 2);
        if (start != std::string::npos) {
            if (auto rule = parse_zone_rule(
                    std::string_view(bytes).substr(start + 1, bytes.size() - start - 2))) {
                zone.rule_ = std::make_shared<const ZoneRule>(*rule);
            }
        }
    }
    return zone;
}

std::int64_t Zone::offset_at(Instant utc) const {
    if (zone_ == nullptr) return 0;
    const date::sys_seconds t{clamped_seconds(utc)};
    const date::sys_info info = zone_->get_info(t);
    // The last entry of the list runs to the end of the library's years; from its start on, the
    // file's rule decides (it gives the same offset where the entry is the rule's own).
    if (rule_ && info.end >= date::sys_days{date::year::max() / 1 / 1} &&
        info.begin > date::sys_days{date::year::min() / 12 / 31}) {
        return rule_->offset_at(utc);
    }
    return info.offset.count();
}

Instant Zone::from_local(Instant local, const std::string& typed) const {
    if (zone_ == nullptr) return local.normalised();
    // The offsets a day before and after (no zone's offset reaches a day): the local time is
    // the instant local - offset for whichever of them holds at that instant.
    const std::int64_t before = offset_at(Instant{local.days - 1, local.second});
    const std::int64_t after = offset_at(Instant{local.days + 1, local.second});
    const Instant on_before{local.days, local.second - before};
    const Instant on_after{local.days, local.second - after};
    // Unique, or the first of two (the earlier instant, still on the offset before the change).
    if (offset_at(on_before) == before) return on_before.normalised();
    if (offset_at(on_after) == after) return on_after.normalised();
    // Skipped: the clocks went forward over it. The change lies between the two instants; find
    // it to the second to name the local times it joins.
    std::int64_t lo = clamped_seconds(on_after).count();
    std::int64_t hi = clamped_seconds(on_before).count();
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (offset_at(Instant{0, mid}) == before ? lo : hi) = mid;
    }
    auto local_clock = [hi](std::int64_t offset) {
        return clock_text(Instant{0, hi + offset}.normalised().second);
    };
    throw UsageError{quoted_text(typed) + " does not exist in " + name_ + ": its clocks go from " +
                     local_clock(before) + " to " + local_clock(after) + " that day"};
}

namespace {

// [+-]hh[:mm[:ss]]
bool read_clock(std::string_view text, std::size_t& pos, std::int64_t& seconds) {
    int sign = 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        sign = text[pos] == '-' ? -1 : 1;
        ++pos;
    }
    std::int64_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ':') break;
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            parts[i] = parts[i] * 10 + (text[pos] - '0');
            ++pos;
        }
        if (pos == start) return false;
    }
    seconds = sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
}

// A zone's abbreviation: three letters or more, or anything but '>' between '<' and '>'.
bool skip_name(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    if (pos < text.size() && text[pos] == '<') {
        const std::size_t close = text.find('>', pos);
        if (close == std::string_view::npos) return false;
        pos = close + 1;
        return close > start + 1;
    }
    while (pos < text.size() &&
           ((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z'))) {
        ++pos;
    }
    return pos - start >= 3;
}

bool read_int(std::string_view text, std::size_t& pos, int& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

bool read_change(std::string_view text, std::size_t& pos, ZoneRule::Change& change) {
    if (pos < text.size() && text[pos] == 'M') {
        change.form = 'M';
        ++pos;
        if (!read_int(text, pos, change.month) || pos >= text.size() || text[pos++] != '.' ||
            !read_int(text, pos, change.week) || pos >= text.size() || text[pos++] != '.' ||
            !read_int(text, pos, change.weekday)) {
            return false;
        }
        if (change.month < 1 || change.month > 12 || change.week < 1 || change.week > 5 ||
            change.weekday > 6) {
            return false;
        }
    } else {
        change.form = 'N';
        if (pos < text.size() && text[pos] == 'J') {
            change.form = 'J';
            ++pos;
        }
        if (!read_int(text, pos, change.day) || change.day > 365) return false;
    }
    change.time = 2 * 3600;
    if (pos < text.size() && text[pos] == '/') {
        ++pos;
        if (!read_clock(text, pos, change.time)) return false;
    }
    return true;
}

bool is_leap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The day of a change in a year, as days since 1970-01-01.
std::int64_t change_day(const ZoneRule::Change& c, std::int64_t year) {
    if (c.form == 'J') {
        return days_of_date(year, 1, 1) + c.day - 1 + (is_leap(year) && c.day >= 60 ? 1 : 0);
    }
    if (c.form == 'N') return days_of_date(year, 1, 1) + c.day;
    const std::int64_t first = days_of_date(year, c.month, 1);
    const std::int64_t month_days = days_of_date(year, c.month + 1, 1) - first;
    // 1970-01-01 was a Thursday (weekday 4; 0 is Sunday).
    const std::int64_t first_weekday = ((first + 4) % 7 + 7) % 7;
    std::int64_t day = (c.weekday - first_weekday + 7) % 7 + 7 * (c.week - 1);
    while (day >= month_days) day -= 7;  // week 5: the last such weekday of the month
    return first + day;
}

}  // namespace

std::optional<ZoneRule> parse_zone_rule(std::string_view text) {
    ZoneRule rule;
    std::size_t pos = 0;
    std::int64_t west = 0;
    if (!skip_name(text, pos) || !read_clock(text, pos, west)) return std::nullopt;
    rule.standard_offset = -west;  // the rule counts hours west of Greenwich
    if (pos == text.size()) return rule;
    if (!skip_name(text, pos)) return std::nullopt;
    rule.summer_offset = rule.standard_offset + 3600;
    if (pos < text.size() && text[pos] != ',') {
        if (!read_clock(text, pos, west)) return std::nullopt;
        rule.summer_offset = -west;
    }
    if (pos >= text.size() || text[pos++] != ',' || !read_change(text, pos, rule.start) ||
        pos >= text.size() || text[pos++] != ',' || !read_change(text, pos, rule.end) ||
        pos != text.size()) {
        return std::nullopt;
    }
    return rule;
}

std::int64_t ZoneRule::offset_at(Instant utc) const {
    if (!summer_offset) return standard_offset;
    const Instant n = utc.normalised();
    // The changes of the instant's year (UT), as instants: the start is given in standard time,
    // the end in summer time.
    const std::int64_t year = civil_of(n).year;
    const Instant begins = Instant{change_day(start, year), start.time - standard_offset};
    const Instant ends = Instant{change_day(end, year), end.time - *summer_offset};
    const auto before = [](Instant a, Instant b) {
        const Instant x = a.normalised(), y = b.normalised();
        return x.days < y.days || (x.days == y.days && x.second < y.second);
    };
    const bool summer = before(begins, ends) ? (!before(n, begins) && before(n, ends))
                                             : (!before(n, begins) || before(n, ends));
    return summer ? *summer_offset : standard_offset;
}

IsoTexts iso_texts(const Zone& zone, Instant utc) {
    const std::int64_t offset = zone.offset_at(utc);
    const CivilTime c = civil_of(Instant{utc.days, utc.second + offset});
    IsoTexts t;
    char text[64];
    const long long year = c.year;
    std::snprintf(text, sizeof text, "%s%04lld-%02d-%02d", year < 0 ? "-" : "",
                  year < 0 ? -year : year, c.month, c.day);
    t.date = text;
    // Local mean time is a whole number of seconds from UT: such a time keeps its seconds,
    // so that the text names the instant exactly.
    const bool seconds = offset % 60 != 0 || c.second != 0;
    if (seconds) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", c.hour, c.minute);
    }
    t.time = text;
    if (zone.given()) {
        const std::int64_t a = offset < 0 ? -offset : offset;
        if (a % 60 != 0) {
            std::snprintf(text, sizeof text, "%c%02lld:%02lld:%02lld", offset < 0 ? '-' : '+',
                          static_cast<long long>(a / 3600), static_cast<long long>(a / 60 % 60),
                          static_cast<long long>(a % 60));
        } else {
            std::snprintf(text, sizeof text, "%c%02lld:%02lld", offset < 0 ? '-' : '+',
                          static_cast<long long>(a / 3600), static_cast<long long>(a / 60 % 60));
        }
        t.time += text;
    }
    return t;
}

CLI::Option* add_zone_option(CLI::App& command, std::string& name) {
    return command.add_option(
        "--tz", name,
        "Time zone of the epochs typed and of the date and time columns: an IANA name "
        "(Europe/Berlin), UTC, or local (the TZ variable, else the machine's zone). Default: "
        "Greenwich time, without offsets. The dial's own texts stay Greenwich time.");
}

Instant instant_of_epoch(const EpochText& epoch) {
    return Instant{days_of_date(static_cast<std::int64_t>(epoch.year_value), epoch.month_value,
                                epoch.day_value),
                   epoch.minute_of_day * 60LL}
        .normalised();
}

namespace {

// The answers of the dialog for an instant in Greenwich time, to the minute.
EpochText greenwich_epoch(Instant utc) {
    // Round to the nearest minute (local mean time has seconds).
    const Instant n = Instant{utc.days, (utc.second + 30) / 60 * 60}.normalised();
    const CivilTime c = civil_of(n);
    EpochText e;
    e.year = std::to_string(c.year);
    e.month = std::to_string(c.month);
    e.day = std::to_string(c.day);
    char time[16];
    std::snprintf(time, sizeof time, "%d:%02d", c.hour, c.minute);
    e.time = time;
    e.year_value = static_cast<double>(c.year);
    e.month_value = c.month;
    e.day_value = c.day;
    e.minute_of_day = c.hour * 60 + c.minute;
    return e;
}

Instant now_instant() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return Instant{0, seconds / 60 * 60}.normalised();
}

// Today's date at 13:00 as the clock's dialog offers it: its defaults are cut from the system
// calendar as the program reads it (the machine's date), and Enter alone at the time prompt
// means 13:00.
EpochText dialog_today() {
    Runtime rt;
    const RtString date = date_text(rt);  // 'MM-DD-YYYY'
    if (date.size() != 10) throw UsageError{"today's date is not available; give the date"};
    EpochText epoch;
    epoch.year = str_right(rt, date, 4);
    epoch.month = str_left(rt, date, 2);
    epoch.day = str_mid(rt, date, 4, 2, true);
    epoch.time = "";
    epoch.year_value = static_cast<double>(text_to_number(rt, epoch.year));
    epoch.month_value = static_cast<int>(text_to_number(rt, epoch.month));
    epoch.day_value = static_cast<int>(text_to_number(rt, epoch.day));
    epoch.minute_of_day = 13 * 60;
    return epoch;
}

}  // namespace

EpochText read_epoch(const std::string& text, const Zone& zone, const EpochYears& years) {
    EpochText epoch;
    if (text == "now") {
        epoch = greenwich_epoch(now_instant());
    } else if (text == "today" && !zone.given()) {
        return dialog_today();
    } else if (text == "today") {
        const Instant now = now_instant();
        const Instant local{now.days, now.second + zone.offset_at(now)};
        const CivilTime today = civil_of(local);
        epoch = greenwich_epoch(zone.from_local(
            instant_of(CivilTime{today.year, today.month, today.day, 13, 0, 0}), "today 13:00"));
    } else {
        const EpochText typed = parse_epoch(text, years);
        if (!zone.given() || zone.name() == "UTC") return typed;
        // Whole days of such years no longer fit the clock's single-precision count anyway.
        if (std::fabs(typed.year_value) > kZoneYearLimit) {
            throw UsageError{"bad epoch " + quoted_text(text) +
                             ": --tz takes years up to 1000000000 in size"};
        }
        epoch = greenwich_epoch(zone.from_local(instant_of_epoch(typed), text));
    }
    if (epoch.year_value < years.first || epoch.year_value > years.last) {
        throw UsageError{"bad epoch " + quoted_text(text) +
                         ": in Greenwich time it falls in the year " + epoch.year +
                         ", outside the years " + years.described};
    }
    return epoch;
}

}  // namespace ulm::cli
