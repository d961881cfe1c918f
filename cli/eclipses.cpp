// ulmclock-cli eclipses: the stops that the clock's animation makes at eclipses, listed from a
// start epoch, one row per stop or one per eclipse, as a table, CSV or JSON.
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
#include "cli/output.h"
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
    epoch.month_value = static_cast<int>(text_to_number(rt, epoch.month));
    epoch.day_value = static_cast<int>(text_to_number(rt, epoch.day));
    epoch.minute_of_day = 13 * 60;
    return epoch;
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

StopTexts stop_texts(Runtime& rt, const EclipseStop& stop) {
    const ShownInstant shown = shown_instant(stop.day_count);
    StopTexts t;
    t.step = std::to_string(stop.step);
    t.day_count = number_text(stop.day_count);
    t.dial_date = utf8_of(dial_date_text(rt, shown.state.day, shown.state.month, shown.state.year));
    t.dial_time = dial_time_text(rt, shown.state.day_fraction);
    // The same instant written the ISO way: the dial's 24:00 is the next day at 00:00.
    const CivilDate date = civil_from_days(shown.minutes / 1440 - (shown.minutes % 1440 < 0));
    const std::int64_t minute =
        shown.minutes - days_from_civil(date.year, date.month, date.day) * 1440;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%04lld-%02d-%02d", date.year < 0 ? "-" : "",
                  static_cast<long long>(date.year < 0 ? -date.year : date.year), date.month,
                  date.day);
    t.date = buffer;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>(minute / 60),
                  static_cast<int>(minute % 60));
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

// The table's columns have fixed widths, wide enough for every row of the years the list covers
// (step numbers of nine digits, dates like -20000-12-31, the dial's widened years): a row can be
// written before the next one is known. The last column is not padded.
std::size_t table_width(const std::string_view name) {
    struct Width {
        std::string_view suffix;
        std::size_t width;
    };
    static constexpr Width kWidths[] = {
        {"step", 10}, {"day_count", 19}, {"dial_date", 12}, {"dial_time", 6}, {"date", 12},
        {"time", 5},  {"kind", 14},      {"family", 6},     {"stops", 5},     {"line1", 22},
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
    RowWriter(StandardOutput& out, const std::string& format, const Row& header)
        : out_(out), format_(format), header_(header) {
        for (const Field& f : header) {
            shown_.push_back(table_shows(f.name) || header.front().name == std::string("step"));
        }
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
            const std::size_t width = i == last_shown ? 0 : table_width(row[i].name);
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
    std::vector<bool> shown_;
    std::int64_t rows_ = 0;
};

void run_eclipses(const EclipsesOptions& options) {
    const EpochText from = options.from.empty() ? today() : parse_epoch(options.from, kListYears);
    const bool forward = !options.backward;
    // The rows a list may reach: the dates of the years the command takes, the last one's
    // 24:00 included.
    const std::int64_t first_minute =
        calendar_minutes(static_cast<std::int64_t>(kListYears.first), 1, 1, 0);
    const std::int64_t last_minute =
        calendar_minutes(static_cast<std::int64_t>(kListYears.last), 12, 31, 24 * 60);

    std::optional<std::int64_t> to_minute;
    if (!options.to.empty()) {
        to_minute = epoch_minutes(parse_epoch(options.to, kListYears));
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
            ? event_row(rt, EclipseEvent{EclipseFamily::Solar, EclipseKind::SolarTotal, 1, {}, {}})
            : stop_row(rt, EclipseStop{1, 0, EclipseKind::SolarTotal});
    RowWriter writer(out, options.format, header);
    writer.begin();

    std::int64_t rows = 0;
    bool out_of_years = false;
    EclipseGrouper grouper;
    auto write_event = [&](const std::optional<EclipseEvent>& event) {
        if (!event) return;
        ++rows;
        writer.row(event_row(rt, *event));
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
            writer.row(stop_row(rt, *stop));
            if (limit && rows == limit) break;
        }
    }
    write_event(grouper.finish());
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
        "Start epoch 'Y-M-D HH:MM', Greenwich time, astronomical year (0 is 1 BC, -1 is 2 BC), "
        "years " +
            kListYears.described +
            "; 'Y-M-D' alone means 13:00; minutes past 59 count on (23:60 is 24:00). Default: "
            "today at 13:00.");
    CLI::Option* to =
        command->add_option("--to", options->to,
                            "List up to this epoch (years " + kListYears.described +
                                "): the rows whose printed date and time are not past it.");
    CLI::Option* count =
        command->add_option("--count", options->count,
                            "List this many rows: stops, or eclipses with --events "
                            "(default 20).");
    to->excludes(count);
    command->add_flag("--backward", options->backward,
                      "Step into the past, as the animation's answer '-' does.");
    CLI::Option* format =
        command->add_option("--format", options->format, "text (default), csv or json.")
            ->check(CLI::IsMember({"text", "csv", "json"}));
    command->add_flag("--events", options->events,
                      "One row per eclipse (consecutive stops of one family within a day), "
                      "always whole.");
    command->footer(
        "A stop row: step (1 = half an hour after the start), day_count, dial_date and dial_time "
        "as the dial prints them, date and time (YYYY-MM-DD HH:MM; the dial's 24:00 is the next "
        "day's 00:00), kind, and the two status lines. A list ends at the end of the years "
        "-20000 to 20000, with a line on standard error when it ends there before --count.\n");
    command->callback([options, from, to, count, format] {
        refuse_empty(from, options->from);
        refuse_empty(to, options->to);
        refuse_empty(format, options->format);
        if (count->count() > 0 && options->count < 1) {
            throw UsageError{"--count must be at least 1"};
        }
        run_eclipses(*options);
    });
}

}  // namespace ulm::cli
