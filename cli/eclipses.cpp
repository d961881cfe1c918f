// ulmclock-cli eclipses: the stops that the clock's animation makes at eclipses, listed from a
// start epoch, one row per stop or one per eclipse, as a table, CSV or JSON.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "clock/clock.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm::cli {

namespace {

// Years the command takes: a little inside what the clock can count (kCatalogueDayLimit).
constexpr double kFirstYear = -20000;
constexpr double kLastYear = 20000;
// Without --to or --count: about five eclipses.
constexpr std::int64_t kDefaultCount = 20;

struct EclipsesOptions {
    std::string from, to;
    std::int64_t count = 0;
    bool backward = false;
    std::string format = "text";
    bool events = false;
};

// Today's date at 13:00, the answers the dialog offers: its defaults are cut from date_text,
// and Enter alone at the time prompt means 13:00.
EpochText today() {
    // The system calendar, read as the program reads it, on a runtime of its own.
    Runtime rt;
    const RtString date = date_text(rt);  // 'MM-DD-YYYY'
    if (date.size() != 10) throw UsageError{"today's date is not available; give --from"};
    EpochText epoch;
    epoch.year = str_right(rt, date, 4);
    epoch.month = str_left(rt, date, 2);
    epoch.day = str_mid(rt, date, 4, 2, true);
    epoch.time = "";
    epoch.year_value = static_cast<double>(text_to_number(rt, epoch.year));
    return epoch;
}

double checked_day_count(const EpochText& epoch, const std::string& text) {
    if (epoch.year_value < kFirstYear || epoch.year_value > kLastYear) {
        throw UsageError{"bad epoch '" + text + "': the year must be -20000 to 20000"};
    }
    return epoch_day_count(epoch);
}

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

// What the dial shows at a stop, and the same instant as plain numbers.
struct StopTexts {
    std::string step, day_count, dial_date, dial_time, date, time;
};

StopTexts stop_texts(Runtime& rt, const EclipseStop& stop) {
    ClockState state;
    state.day_count = stop.day_count;
    dial_date_and_time(state);
    StopTexts t;
    t.step = std::to_string(stop.step);
    t.day_count = number_text(stop.day_count);
    t.dial_date = dial_date_text(rt, state.day, state.month, state.year);
    t.dial_time = dial_time_text(rt, state.day_fraction);
    // The dial's own date and time, written the usual way; ' 24: 0' stays 24:00.
    const auto year = static_cast<long long>(state.year);
    const DialTime time = dial_time(state.day_fraction);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%04lld-%02d-%02d", year < 0 ? "-" : "",
                  year < 0 ? -year : year, static_cast<int>(state.month),
                  static_cast<int>(state.day));
    t.date = buffer;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>(time.hours),
                  static_cast<int>(time.minutes));
    t.time = buffer;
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

Row stop_row(Runtime& rt, const EclipseStop& stop) {
    const StopTexts t = stop_texts(rt, stop);
    const EclipseLines lines = eclipse_lines(stop.kind);
    return {{"step", t.step, true},
            {"day_count", t.day_count, true},
            {"dial_date", t.dial_date, false, true},
            {"dial_time", t.dial_time, false, true},
            {"date", t.date},
            {"time", t.time},
            {"kind", eclipse_kind_name(stop.kind)},
            {"line1", utf8_of(lines.first), false, true},
            {"line2", utf8_of(lines.second), false, true}};
}

Row event_row(Runtime& rt, const EclipseEvent& event) {
    const StopTexts first = stop_texts(rt, event.first);
    const StopTexts last = stop_texts(rt, event.last);
    const EclipseLines lines = eclipse_lines(event.strongest);
    return {{"family", event.family == EclipseFamily::Solar ? "solar" : "lunar"},
            {"kind", eclipse_kind_name(event.strongest)},
            {"stops", std::to_string(event.stop_count), true},
            {"first_step", first.step, true},
            {"first_day_count", first.day_count, true},
            {"first_dial_date", first.dial_date, false, true},
            {"first_dial_time", first.dial_time, false, true},
            {"first_date", first.date},
            {"first_time", first.time},
            {"last_step", last.step, true},
            {"last_day_count", last.day_count, true},
            {"last_dial_date", last.dial_date, false, true},
            {"last_dial_time", last.dial_time, false, true},
            {"last_date", last.date},
            {"last_time", last.time},
            {"line1", utf8_of(lines.first), false, true},
            {"line2", utf8_of(lines.second), false, true}};
}

// The fields the table leaves out of an event row (CSV and JSON carry them all).
bool table_shows(const char* name) {
    const std::string_view n = name;
    return n.find("day_count") == std::string_view::npos &&
           n.find("dial_") == std::string_view::npos;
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

void write_csv(StandardOutput& out, const std::vector<Row>& rows, const Row& header) {
    std::string line;
    for (const Field& f : header) line += (line.empty() ? "" : ",") + std::string(f.name);
    out.put(line + "\n");
    for (const Row& row : rows) {
        line.clear();
        for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + csv_field(row[i]);
        out.put(line + "\n");
    }
}

void write_json(StandardOutput& out, const std::vector<Row>& rows) {
    out.put("[");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = r ? ",\n {" : "\n {";
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const Field& f = rows[r][i];
            line += (i ? ", " : "") + json_string(f.name) + ": " +
                    (f.number ? f.text : json_string(f.text));
        }
        out.put(line + "}");
    }
    out.put(rows.empty() ? "]\n" : "\n]\n");
}

void write_table(StandardOutput& out, const std::vector<Row>& rows, const Row& header) {
    std::vector<std::size_t> widths;
    std::vector<bool> shown;
    for (const Field& f : header) {
        widths.push_back(columns_of(f.name));
        shown.push_back(table_shows(f.name) || header.front().name == std::string("step"));
    }
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], columns_of(row[i].text));
        }
    }
    auto line_of = [&](const Row& row, bool is_header) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (!shown[i]) continue;
            const std::string text = is_header ? row[i].name : row[i].text;
            const std::string pad(widths[i] - columns_of(text), ' ');
            if (!line.empty()) line += "  ";
            line += row[i].number ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    };
    out.put(line_of(header, true));
    for (const Row& row : rows) {
        out.put(line_of(row, false));
    }
}

void run_eclipses(const EclipsesOptions& options) {
    const EpochText from = options.from.empty() ? today() : parse_epoch(options.from);
    const double start = checked_day_count(from, options.from);

    CatalogueScan scan;
    scan.start_day_count = start;
    scan.step_hours = options.backward ? -0.5f : 0.5f;
    scan.end_day_count = options.backward ? -std::numeric_limits<double>::infinity()
                                          : std::numeric_limits<double>::infinity();
    if (!options.to.empty()) {
        const double end = checked_day_count(parse_epoch(options.to), options.to);
        if (options.backward ? end > start : end < start) {
            throw UsageError{"--to '" + options.to + "' lies " +
                             (options.backward ? "after" : "before") + " --from" +
                             (options.backward ? " (backward lists run into the past)" : "")};
        }
        scan.end_day_count = end;
    } else {
        scan.max_stops = kDefaultCount;
    }
    if (options.count != 0) scan.max_stops = options.count;

    StandardOutput out;
    const std::vector<EclipseStop> stops = eclipse_stops(scan);
    // The dial's texts come from the clock's own formatting statements, on a runtime of the
    // command's: no program runs, nothing is drawn.
    Runtime rt;
    std::vector<Row> rows;
    Row header;
    if (options.events) {
        for (const EclipseEvent& event : eclipse_events(stops))
            rows.push_back(event_row(rt, event));
        header =
            event_row(rt, EclipseEvent{EclipseFamily::Solar, EclipseKind::SolarTotal, 1, {}, {}});
    } else {
        for (const EclipseStop& stop : stops) rows.push_back(stop_row(rt, stop));
        header = stop_row(rt, EclipseStop{1, 0, EclipseKind::SolarTotal});
    }
    if (options.format == "csv") {
        write_csv(out, rows, header);
    } else if (options.format == "json") {
        write_json(out, rows);
    } else {
        write_table(out, rows, header);
    }
    out.flush();
}

}  // namespace

double epoch_day_count(const EpochText& epoch) {
    // The dialog's own reading, on a runtime of its own: no program runs, nothing is drawn.
    Runtime rt;
    double hour = 13;
    const TimeAnswer read = read_time_answer(rt, epoch.time, hour);
    if (read != TimeAnswer::Accepted && read != TimeAnswer::Empty) {
        throw UsageError{"bad time '" + epoch.time + "'"};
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
    command->add_option("--from", options->from,
                        "Start epoch 'Y-M-D HH:MM', Greenwich time, astronomical year (0 is 1 BC, "
                        "-1 is 2 BC); 'Y-M-D' alone means 13:00. Default: today at 13:00.");
    CLI::Option* to =
        command->add_option("--to", options->to, "List the stops up to this epoch (inclusive).");
    CLI::Option* count =
        command->add_option("--count", options->count, "List this many stops (default 20).");
    to->excludes(count);
    command->add_flag("--backward", options->backward,
                      "Step into the past, as the animation's answer '-' does.");
    command->add_option("--format", options->format, "text (default), csv or json.")
        ->check(CLI::IsMember({"text", "csv", "json"}));
    command->add_flag("--events", options->events,
                      "One row per eclipse (consecutive stops of one family within a day).");
    command->footer(
        "A stop row: step (1 = half an hour after the start), day_count, dial_date and dial_time "
        "as the dial prints them, date and time (YYYY-MM-DD HH:MM), kind, and the two status "
        "lines.\n");
    command->callback([options, count] {
        if (count->count() > 0 && options->count < 1) {
            throw UsageError{"--count must be at least 1"};
        }
        run_eclipses(*options);
    });
}

}  // namespace ulm::cli
