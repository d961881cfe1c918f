// ulmclock-cli eclipses: the stops that the clock's animation makes at eclipses, listed from a
// start epoch, one row per stop or one per eclipse, as a table, CSV, JSON or a calendar; and the
// real eclipses the tool carries, listed the same way.
//
// The list is written as it is found: the scanner yields one stop at a time and each row goes
// out at once, so the first row comes within milliseconds and the memory stays the same however
// long the list runs (the table has fixed column widths, the JSON array is written piece by
// piece).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/compare.h"
#include "cli/ics.h"
#include "cli/output.h"
#include "cli/zone.h"
#include "clock/clock.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm::cli {

namespace {

// Without --to or --count: twenty rows.
constexpr std::int64_t kDefaultCount = 20;

struct EclipsesOptions {
    std::string from, to;
    std::int64_t count = 0;
    bool backward = false;
    std::string format = "text";
    bool events = false;
    bool real = false;
    std::string tz;
    bool tz_given = false;
};

std::string number_text(double value) {
    // The shortest fixed-point text that reads back as the same double.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// The program's texts are code page 437; the listing is UTF-8.
std::string utf8_of(const RtString& cp437_text) {
    std::string out;
    for (const char ch : cp437_text) {
        const auto byte = static_cast<unsigned char>(ch);
        char32_t code_point = 0xFFFD;
        if (byte < 0x80) {
            code_point = byte;
        } else {
            for (const auto& m : cp437_detail::kMappings) {
                if (m.byte == byte) code_point = m.code_point;
            }
        }
        if (code_point < 0x80) {
            out += static_cast<char>(code_point);
        } else if (code_point < 0x800) {
            out += static_cast<char>(0xC0 | (code_point >> 6));
            out += static_cast<char>(0x80 | (code_point & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code_point >> 12));
            out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code_point & 0x3F));
        }
    }
    return out;
}

std::string julian_day_text(double jd) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", jd);
    return buffer;
}

// The status lines without the blank that the dial prints before them.
std::string status_text(const RtString& cp437_text) {
    std::string text = utf8_of(cp437_text);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// What the dial shows at a stop, and the same instant as plain numbers.
struct StopTexts {
    std::string step, day_count, jd_ut, dial_date, dial_time, date, time;
    Instant utc;  // the dial's date and time, Greenwich time
};

// The calendar date and time that the dial shows for a stop, as minutes (epoch_minutes' count):
// what --to and the end of the years are compared with.
struct ShownInstant {
    ClockState state;
    DialTime time;
    std::int64_t minutes = 0;
};

ShownInstant shown_instant(double day_count) {
    ShownInstant shown;
    shown.state.day_count = day_count;
    dial_date_and_time(shown.state);
    shown.time = dial_time(shown.state.day_fraction);
    shown.minutes = calendar_minutes(
        static_cast<std::int64_t>(shown.state.year), static_cast<int>(shown.state.month),
        static_cast<int>(shown.state.day),
        static_cast<int>(shown.time.hours) * 60 + static_cast<int>(shown.time.minutes));
    return shown;
}

StopTexts stop_texts(Runtime& rt, const EclipseStop& stop, const Zone& zone) {
    const ShownInstant shown = shown_instant(stop.day_count);
    StopTexts t;
    t.step = std::to_string(stop.step);
    t.day_count = number_text(stop.day_count);
    t.jd_ut = julian_day_text(julian_day_of(stop.day_count));
    t.dial_date = utf8_of(dial_date_text(rt, shown.state.day, shown.state.month, shown.state.year));
    t.dial_time = dial_time_text(rt, shown.state.day_fraction);
    // The same instant written the ISO way, in the zone: the dial's 24:00 is the next day at
    // 00:00.
    t.utc = instant_of(
        CivilTime{static_cast<std::int64_t>(shown.state.year), static_cast<int>(shown.state.month),
                  static_cast<int>(shown.state.day), static_cast<int>(shown.time.hours),
                  static_cast<int>(shown.time.minutes), 0});
    const IsoTexts iso = iso_texts(zone, t.utc);
    t.date = iso.date;
    t.time = iso.time;
    return t;
}

// One output field: its name, its text, and whether it is a number (JSON writes it bare, the
// table aligns it right) and whether its blanks matter (CSV quotes it).
struct Field {
    const char* name;
    std::string text;
    bool number = false;
    bool blanks_matter = false;
};
using Row = std::vector<Field>;

Row stop_row(Runtime& rt, const EclipseStop& stop, const Zone& zone) {
    const StopTexts t = stop_texts(rt, stop, zone);
    const EclipseLines lines = eclipse_lines(stop.kind);
    return {{"step", t.step, true},
            {"day_count", t.day_count, true},
            {"jd_ut", t.jd_ut, true},
            {"dial_date", t.dial_date, false, true},
            {"dial_time", t.dial_time, false, true},
            {"date", t.date},
            {"time", t.time},
            {"kind", eclipse_kind_name(stop.kind)},
            {"line1", status_text(lines.first)},
            {"line2", status_text(lines.second)}};
}

Row event_row(Runtime& rt, const EclipseEvent& event, const Zone& zone) {
    const StopTexts first = stop_texts(rt, event.first, zone);
    const StopTexts last = stop_texts(rt, event.last, zone);
    const EclipseLines lines = eclipse_lines(event.strongest);
    return {{"family", event.family == EclipseFamily::Solar ? "solar" : "lunar"},
            {"kind", eclipse_kind_name(event.strongest)},
            {"stops", std::to_string(event.stop_count), true},
            {"first_step", first.step, true},
            {"first_day_count", first.day_count, true},
            {"first_jd_ut", first.jd_ut, true},
            {"first_dial_date", first.dial_date, false, true},
            {"first_dial_time", first.dial_time, false, true},
            {"first_date", first.date},
            {"first_time", first.time},
            {"last_step", last.step, true},
            {"last_day_count", last.day_count, true},
            {"last_jd_ut", last.jd_ut, true},
            {"last_dial_date", last.dial_date, false, true},
            {"last_dial_time", last.dial_time, false, true},
            {"last_date", last.date},
            {"last_time", last.time},
            {"line1", status_text(lines.first)},
            {"line2", status_text(lines.second)}};
}

// The fields the table leaves out of an event row (CSV and JSON carry them all).
bool table_shows(const char* name) {
    const std::string_view n = name;
    return n.find("day_count") == std::string_view::npos &&
           n.find("dial_") == std::string_view::npos && n.find("jd_ut") == std::string_view::npos;
}

std::string csv_field(const Field& f) {
    if (!f.blanks_matter) return f.text;
    std::string out = "\"";
    for (const char c : f.text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Columns in UTF-8 text: one per character.
std::size_t columns_of(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The table's columns have fixed widths, wide enough for every row of the years the list covers
// (step numbers of nine digits, dates like -20000-12-31, the dial's widened years): a row can be
// written before the next one is known. The last column is not padded. Times with an offset
// (--tz) take 11 columns.
std::size_t table_width(const std::string_view name, bool zoned) {
    struct Width {
        std::string_view suffix;
        std::size_t width;
    };
    const Width kWidths[] = {
        {"step", 10},     {"day_count", 19}, {"dial_date", 12},
        {"dial_time", 6}, {"date", 12},      {"time", zoned ? 11u : 5u},
        {"jd_ut", 15},    {"kind", 14},      {"family", 6},
        {"stops", 5},     {"line1", 22},
    };
    for (const Width& w : kWidths) {
        if (name.size() >= w.suffix.size() &&
            name.substr(name.size() - w.suffix.size()) == w.suffix &&
            (name.size() == w.suffix.size() || name[name.size() - w.suffix.size() - 1] == '_')) {
            return std::max(w.width, name.size());
        }
    }
    return 0;
}

// Writes the rows of one listing in its format, one at a time, through the checked standard
// output. Its buffer goes out whenever it fills, and besides after the first row and at least
// every kMostHeldBack: a reader sees the rows as they are found, a long list still goes out in
// large writes.
class RowWriter {
  public:
    // `compact`: the event table, without the fields table_shows leaves out. `zoned`: the
    // times carry their offset.
    RowWriter(StandardOutput& out, const std::string& format, const Row& header, bool compact,
              bool zoned)
        : out_(out), format_(format), header_(header), zoned_(zoned) {
        for (const Field& f : header) shown_.push_back(!compact || table_shows(f.name));
    }

    void begin() {
        if (format_ == "json") return out_.put("[");
        if (format_ == "csv") {
            std::string line;
            for (const Field& f : header_) line += (line.empty() ? "" : ",") + std::string(f.name);
            return out_.put(line + "\n");
        }
        out_.put(table_line(header_, true));
    }

    void row(const Row& row) {
        std::string line;
        if (format_ == "json") {
            line = rows_ ? ",\n {" : "\n {";
            for (std::size_t i = 0; i < row.size(); ++i) {
                const Field& f = row[i];
                line += (i ? ", " : "") + json_string(f.name) + ": " +
                        (f.number ? f.text : json_string(f.text));
            }
            line += "}";
        } else if (format_ == "csv") {
            for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + csv_field(row[i]);
            line += "\n";
        } else {
            line = table_line(row, false);
        }
        ++rows_;
        out_.put(line);
        const auto now = std::chrono::steady_clock::now();
        if (rows_ == 1 || now - last_flush_ >= kMostHeldBack) {
            out_.flush();
            last_flush_ = now;
        }
    }

    void end() {
        if (format_ == "json") out_.put(rows_ ? "\n]\n" : "]\n");
        out_.flush();
    }

  private:
    std::string table_line(const Row& row, bool is_header) const {
        std::string line;
        std::size_t last_shown = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (shown_[i]) last_shown = i;
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (!shown_[i]) continue;
            const std::string text = is_header ? row[i].name : row[i].text;
            const std::size_t width = i == last_shown ? 0 : table_width(row[i].name, zoned_);
            const std::size_t columns = columns_of(text);
            const std::string pad(width > columns ? width - columns : 0, ' ');
            if (!line.empty()) line += "  ";
            line += row[i].number ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    }

    static constexpr std::chrono::milliseconds kMostHeldBack{50};
    StandardOutput& out_;
    std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
    std::string format_;
    Row header_;
    bool zoned_;
    std::vector<bool> shown_;
    std::int64_t rows_ = 0;
};

// The French the clock prints for an eclipse, as one line: its two status lines.
std::string clock_summary(EclipseKind kind) {
    const EclipseLines lines = eclipse_lines(kind);
    return status_text(lines.first) + " " + status_text(lines.second);
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string english_kind(EclipseKind kind) {
    switch (kind) {
        case EclipseKind::SolarTotal:
            return "total solar eclipse";
        case EclipseKind::SolarPartial:
            return "partial solar eclipse";
        case EclipseKind::LunarTotal:
            return "total lunar eclipse";
        case EclipseKind::LunarPartial:
            return "partial lunar eclipse";
        case EclipseKind::LunarPenumbral:
            return "penumbral lunar eclipse";
        case EclipseKind::NoEclipse:
            break;
    }
    return "no eclipse";
}

// The real kinds in the clock's French: the clock's own text where it has the kind, the same
// words for the kinds its circular orbits cannot tell apart.
std::string real_summary(const RealEclipse& real) {
    const bool solar = real.family == EclipseFamily::Solar;
    switch (real.kind) {
        case RealKind::Total:
            return clock_summary(solar ? EclipseKind::SolarTotal : EclipseKind::LunarTotal);
        case RealKind::Partial:
            return clock_summary(solar ? EclipseKind::SolarPartial : EclipseKind::LunarPartial);
        case RealKind::Penumbral:
            return clock_summary(EclipseKind::LunarPenumbral);
        case RealKind::Annular:
            return "éclipse solaire annulaire";
        case RealKind::Hybrid:
            return "éclipse solaire hybride";
    }
    return "";
}

std::string ut_text(Instant utc) {
    const IsoTexts t = iso_texts(Zone{}, utc);
    return t.date + " " + t.time + " UT";
}

std::string calendar_uid(const char* side, EclipseFamily family, double jd_ut) {
    const bool solar = family == EclipseFamily::Solar;
    return std::string("eclipse-") + (solar ? "solar" : "lunar") + "-lunation-" +
           std::to_string(lunation_of(jd_ut, !solar)) + "-" + side + "@ulmclock.github.io";
}

Instant now_utc() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return Instant{0, seconds}.normalised();
}

// Minutes since 1970-01-01 00:00 UT: what a row shows, to compare with what was typed.
std::int64_t minute_of(Instant utc) {
    const Instant n = utc.normalised();
    return n.days * 1440 + n.second / 60;
}

[[noreturn]] void outside_calendar(const std::string& option, const std::string& typed) {
    throw UsageError{option + " '" + typed + "': a calendar file holds the years " +
                     std::to_string(kCalendarFirstYear) + " to " +
                     std::to_string(kCalendarLastYear) + " only"};
}

void note(const std::string& text) {
    std::fprintf(stderr, "ulmclock-cli: %s\n", text.c_str());
}

// One of the clock's eclipses as a calendar event: from its first stop to its last.
CalendarEvent clock_calendar_event(Runtime& rt, const EclipseEvent& e, const Zone& zone) {
    const StopTexts first = stop_texts(rt, e.first, zone);
    const StopTexts last = stop_texts(rt, e.last, zone);
    CalendarEvent event;
    event.uid =
        calendar_uid("clock", e.family, julian_day_of((e.first.day_count + e.last.day_count) / 2));
    // In the order of time, also for a list that runs backwards.
    const bool backwards = e.last.day_count < e.first.day_count;
    event.start = backwards ? last.utc : first.utc;
    if (e.stop_count > 1) event.end = backwards ? first.utc : last.utc;
    event.summary = clock_summary(e.strongest);
    event.description =
        capitalised(english_kind(e.strongest)) +
        " as the astronomical clock of Ulm shows it: " + std::to_string(e.stop_count) +
        (e.stop_count > 1 ? " stops of its animation, from " + ut_text(event.start) + " to " +
                                ut_text(*event.end)
                          : " stop of its animation, at " + ut_text(event.start));
    return event;
}

// eclipses --real: the table's rows from --from on, in the direction of the list.
void run_real(const EclipsesOptions& options, const Zone& zone, const EpochText& from) {
    const bool forward = !options.backward;
    const std::int64_t start = minute_of(instant_of_epoch(from));
    std::optional<std::int64_t> end;
    std::optional<EpochText> to;
    if (!options.to.empty()) {
        to = read_epoch(options.to, zone, kListYears);
        end = minute_of(instant_of_epoch(*to));
        if (forward ? *end < start : *end > start) {
            throw UsageError{"--to " + quoted_text(options.to) + " lies " +
                             (forward ? "before" : "after") + " --from"};
        }
    }
    const bool ics = options.format == "ics";
    if (ics) {
        if (!calendar_holds(instant_of_epoch(from))) outside_calendar("--from", options.from);
        if (to && !calendar_holds(instant_of_epoch(*to))) outside_calendar("--to", options.to);
    }
    const std::int64_t limit = options.count != 0 ? options.count : (end ? 0 : kDefaultCount);

    // Where the list would leave the table's years, it says so, once, on standard error.
    const std::int64_t first_minute = minute_of(Instant{days_of_date(kRealFirstYear, 1, 1), 0});
    const std::int64_t after_last_minute =
        minute_of(Instant{days_of_date(kRealLastYear + 1, 1, 1), 0});
    const std::string table_years = "the real eclipses known to the tool are those of the years " +
                                    std::to_string(kRealFirstYear) + " to " +
                                    std::to_string(kRealLastYear);

    // A reader that goes away (| head) ends the listing without a word (ReaderGone).
    StandardOutput out;
    const Instant stamp = now_utc();
    const std::vector<RealEclipse>& table = real_eclipses();
    const Row header = {
        {"family", ""}, {"kind", ""}, {"date", ""}, {"time", ""}, {"jd_ut", "", true}};
    RowWriter writer(out, options.format, header, false, zone.given());
    if (ics) {
        out.put(calendar_begin("Real eclipses"));
    } else {
        writer.begin();
    }
    bool ended_in_table = false;
    bool reached_calendar_end = false;
    const auto n = static_cast<std::int64_t>(table.size());
    std::int64_t listed = 0;
    for (std::int64_t k = 0; k < n && (limit == 0 || listed < limit); ++k) {
        const RealEclipse& real = table[static_cast<std::size_t>(forward ? k : n - 1 - k)];
        const Instant utc = instant_of_julian_day_minute(real.jd_ut);
        const std::int64_t minute = minute_of(utc);
        if (forward ? minute < start : minute > start) continue;
        if (end && (forward ? minute > *end : minute < *end)) {
            ended_in_table = true;
            break;
        }
        if (ics && !calendar_holds(utc)) {
            reached_calendar_end = true;
            break;
        }
        ++listed;
        if (ics) {
            CalendarEvent event;
            event.uid = calendar_uid("real", real.family, real.jd_ut);
            event.start = utc;
            event.summary = real_summary(real);
            event.description =
                capitalised(std::string(real_kind_name(real.kind))) + " " +
                family_name(real.family) + " eclipse, the real one: " +
                (real.family == EclipseFamily::Solar ? "greatest eclipse" : "greatest phase") +
                " at " + ut_text(utc) + " (Julian Day " + julian_day_text(real.jd_ut) + ")";
            out.put(calendar_event(event, stamp));
            out.flush();
            continue;
        }
        const IsoTexts iso = iso_texts(zone, utc);
        writer.row({{"family", family_name(real.family)},
                    {"kind", real_kind_name(real.kind)},
                    {"date", iso.date},
                    {"time", iso.time},
                    {"jd_ut", julian_day_text(real.jd_ut), true}});
    }
    if (ics) {
        out.put(calendar_end());
        out.flush();
    } else {
        writer.end();
    }

    if (reached_calendar_end) {
        note(std::string("the calendar stops at the ") +
             (forward ? "end of year 9999" : "start of year 1") +
             ": a calendar file holds the years 1 to 9999 only");
    } else if (!ended_in_table && (limit == 0 || listed < limit)) {
        // The list ran out of the table before --count or --to was reached.
        note(table_years + "; the list ends at the " +
             (forward ? "end of " + std::to_string(kRealLastYear)
                      : "start of " + std::to_string(kRealFirstYear)));
    } else if (forward ? start < first_minute : start >= after_last_minute) {
        note(table_years + "; the list starts where the table does");
    }
}

void run_eclipses(const EclipsesOptions& options) {
    const Zone zone = options.tz_given ? Zone::named(options.tz) : Zone{};
    const EpochText from =
        read_epoch(options.from.empty() ? "today" : options.from, zone, kListYears);
    if (options.real) {
        run_real(options, zone, from);
        return;
    }
    const bool forward = !options.backward;
    const bool ics = options.format == "ics";
    if (ics && !calendar_holds(instant_of_epoch(from))) outside_calendar("--from", options.from);
    // The rows a list may reach: the dates of the years the command takes, the last one's
    // 24:00 included; a calendar's, the years calendar files hold.
    const std::int64_t first_minute =
        ics ? calendar_minutes(kCalendarFirstYear, 1, 1, 0)
            : calendar_minutes(static_cast<std::int64_t>(kListYears.first), 1, 1, 0);
    const std::int64_t last_minute =
        ics ? calendar_minutes(kCalendarLastYear, 12, 31, 24 * 60) - 1
            : calendar_minutes(static_cast<std::int64_t>(kListYears.last), 12, 31, 24 * 60);

    std::optional<std::int64_t> to_minute;
    if (!options.to.empty()) {
        const EpochText to = read_epoch(options.to, zone, kListYears);
        if (ics && !calendar_holds(instant_of_epoch(to))) outside_calendar("--to", options.to);
        to_minute = epoch_minutes(to);
        const std::int64_t from_minute = epoch_minutes(from);
        if (forward ? *to_minute < from_minute : *to_minute > from_minute) {
            throw UsageError{"--to " + quoted_text(options.to) + " lies " +
                             (forward ? "before" : "after") + " --from" +
                             (forward ? "" : " (backward lists run into the past)")};
        }
    }
    // --count counts rows: stops, or eclipses with --events. Without --to a list has an end.
    const std::int64_t limit = options.count != 0 ? options.count : (to_minute ? 0 : kDefaultCount);

    CatalogueScan scan;
    scan.start_day_count = epoch_day_count(from);
    scan.step_hours = forward ? 0.5f : -0.5f;
    scan.end_day_count = forward ? std::numeric_limits<double>::infinity()
                                 : -std::numeric_limits<double>::infinity();
    EclipseScanner scanner(scan);

    // A reader that goes away (| head) ends the listing without a word (ReaderGone).
    StandardOutput out;
    // The dial's texts come from the clock's own formatting statements, on a runtime of the
    // command's: no program runs, nothing is drawn.
    Runtime rt;
    const Row header =
        options.events
            ? event_row(rt, EclipseEvent{EclipseFamily::Solar, EclipseKind::SolarTotal, 1, {}, {}},
                        zone)
            : stop_row(rt, EclipseStop{1, 0, EclipseKind::SolarTotal}, zone);
    RowWriter writer(out, options.format, header, options.events, zone.given());
    const Instant stamp = now_utc();
    if (ics) {
        out.put(calendar_begin("Eclipses of the clock of Ulm"));
    } else {
        writer.begin();
    }

    std::int64_t rows = 0;
    bool out_of_years = false;
    EclipseGrouper grouper;
    auto write_event = [&](const std::optional<EclipseEvent>& event) {
        if (!event) return;
        ++rows;
        if (ics) {
            out.put(calendar_event(clock_calendar_event(rt, *event, zone), stamp));
            out.flush();
            return;
        }
        writer.row(event_row(rt, *event, zone));
    };
    // The last eclipse wanted is whole once the scan is more than a day past its last stop:
    // the scan need not look for the next one.
    bool end_moved = false;
    auto end_last_eclipse = [&](const EclipseStop& last) {
        if (limit == 0 || rows + 1 != limit) return;
        scanner.end_at(last.day_count + (forward ? 1.0 : -1.0));
        end_moved = true;
    };
    for (;;) {
        const std::optional<EclipseStop> stop = scanner.next();
        if (!stop) {
            // Unless moved, the scan ends only where the clock stops counting, beyond the years.
            out_of_years = !end_moved;
            break;
        }
        const std::int64_t shown = shown_instant(stop->day_count).minutes;
        const bool past_years = forward ? shown > last_minute : shown < first_minute;
        const bool past_to = to_minute && (forward ? shown > *to_minute : shown < *to_minute);
        if (options.events) {
            // An eclipse whose first stop is in range is listed whole, past --to if need be.
            if (!past_years && grouper.joins(*stop)) {
                grouper.add(*stop);
                end_last_eclipse(*stop);
                continue;
            }
            write_event(grouper.finish());
            if (limit && rows == limit) break;
            if (past_to) break;
            if (past_years) {
                out_of_years = true;
                break;
            }
            grouper.add(*stop);
            end_last_eclipse(*stop);
        } else {
            if (past_to) break;
            if (past_years) {
                out_of_years = true;
                break;
            }
            ++rows;
            writer.row(stop_row(rt, *stop, zone));
            if (limit && rows == limit) break;
        }
    }
    write_event(grouper.finish());
    if (ics) {
        out.put(calendar_end());
        out.flush();
        if (out_of_years && limit && rows < limit) {
            note(std::string("the calendar stops at the ") +
                 (forward ? "end of year 9999" : "start of year 1") +
                 ": a calendar file holds the years 1 to 9999 only");
        }
        return;
    }
    writer.end();
    if (out_of_years && limit && rows < limit) {
        std::fprintf(
            stderr,
            "ulmclock-cli: the list ends at the %s of the years it covers (%s) after "
            "%lld %s\n",
            forward ? "end" : "start", kListYears.described.c_str(), static_cast<long long>(rows),
            options.events ? (rows == 1 ? "eclipse" : "eclipses") : (rows == 1 ? "stop" : "stops"));
    }
}

}  // namespace

double epoch_day_count(const EpochText& epoch) {
    // The dialog's own reading, on a runtime of its own: no program runs, nothing is drawn.
    Runtime rt;
    double hour = 13;
    const TimeAnswer read = read_time_answer(rt, epoch.time, hour);
    if (read != TimeAnswer::Accepted && read != TimeAnswer::Empty) {
        throw UsageError{"bad time " + quoted_text(epoch.time)};
    }
    // The numeric prompts deliver single-precision numbers; the year as it stands, 0 included.
    ClockState state;
    set_epoch(state, static_cast<float>(text_to_number(rt, epoch.year)),
              static_cast<float>(text_to_number(rt, epoch.month)),
              static_cast<float>(text_to_number(rt, epoch.day)), hour);
    day_count_from_epoch(state);
    return state.day_count;
}

void register_eclipses(CLI::App& app) {
    auto options = std::make_shared<EclipsesOptions>();
    CLI::App* command = app.add_subcommand(
        "eclipses", "List the eclipse stops of the clock's animation from a start epoch.");
    CLI::Option* from = command->add_option(
        "--from", options->from,
        "Start epoch 'Y-M-D HH:MM', Greenwich time (or --tz), astronomical year (0 is 1 BC, -1 is "
        "2 BC), years " +
            kListYears.described +
            "; 'Y-M-D' alone means 13:00; minutes past 59 count on (23:60 is 24:00); 'now' and "
            "'today' (13:00) too. Default: today at 13:00.");
    CLI::Option* to =
        command->add_option("--to", options->to,
                            "List up to this epoch (years " + kListYears.described +
                                "): the rows whose printed date and time are not past it.");
    CLI::Option* count = command->add_option(
        "--count", options->count,
        "List this many rows: stops, or eclipses with --events or --real (default 20).");
    to->excludes(count);
    command->add_flag("--backward", options->backward,
                      "Step into the past, as the animation's answer '-' does.");
    CLI::Option* format =
        command
            ->add_option("--format", options->format,
                         "text (default), csv, json, or ics (an iCalendar file; with --events or "
                         "--real).")
            ->check(CLI::IsMember({"text", "csv", "json", "ics"}));
    CLI::Option* events =
        command->add_flag("--events", options->events,
                          "One row per eclipse (consecutive stops of one family within a day), "
                          "always whole.");
    CLI::Option* real = command->add_flag(
        "--real", options->real,
        "The real eclipses of the years -1999 to 3000 instead of the clock's: kind, peak date "
        "and time, jd_ut.");
    real->excludes(events);
    CLI::Option* tz = add_zone_option(*command, options->tz);
    command->footer(
        "A stop row: step (1 = half an hour after the start), day_count, jd_ut (Julian Day, UT), "
        "dial_date and dial_time as the dial prints them, date and time (YYYY-MM-DD HH:MM; the "
        "dial's 24:00 is the next day's 00:00; with --tz in that zone, followed by its offset), "
        "kind, and the two status lines. The dates are the dial's calendar: the Gregorian "
        "calendar for every year, also before 15 October 1582 (no switch to the Julian "
        "calendar), with astronomical years. A list ends at the end of the years -20000 to "
        "20000, with a line on standard error when it ends there before --count.\n");
    command->callback([options, from, to, count, format, tz] {
        refuse_empty(from, options->from);
        refuse_empty(to, options->to);
        refuse_empty(format, options->format);
        refuse_empty(tz, options->tz);
        if (count->count() > 0 && options->count < 1) {
            throw UsageError{"--count must be at least 1"};
        }
        if (options->format == "ics" && !options->events && !options->real) {
            throw UsageError{"--format ics lists eclipses: give --events or --real"};
        }
        options->tz_given = tz->count() > 0;
        run_eclipses(*options);
    });
}

}  // namespace ulm::cli
