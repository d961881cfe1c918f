// ulmclock-cli compare: how often the clock shows an eclipse when there really is one, and how
// far off it is, over whole years.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/compare.h"
#include "cli/output.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm::cli {

namespace {

std::string fixed(const std::optional<double>& v, const char* format = "%+.1f") {
    if (!v) return "";
    char text[32];
    std::snprintf(text, sizeof text, format, *v);
    return text;
}

std::string percent(int part, int whole) {
    if (whole == 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * part / whole);
    return text;
}

// The generator and version, from the table's header comment ("astronomy-engine 2.1.19").
std::string reference_name() {
    const std::string_view csv = real_eclipses_csv();
    const std::size_t at = csv.find("astronomy-engine ");
    if (at == std::string_view::npos) return "data/real_eclipses.csv";
    const std::size_t end = csv.find(' ', at + 17);
    return std::string(csv.substr(at, end - at));
}

// Writes the header lines and then one fixed-width row per summary row. The stop count is summed
// over the events, so one event of three stops adds 3 to `stops` and 1 to the event count.
void print_summary_text(const YearsComparison& c, std::ostream& out) {
    int stops = 0;
    for (const ClockEvent& e : c.events) stops += e.stops;
    out << "The clock against the real sky, "
        << date_text_of_julian_day(julian_day_of_new_year(c.first_year)) << " to "
        << date_text_of_julian_day(julian_day_of_new_year(c.last_year + 1)) << " UT\n"
        << "clock: " << stops << " stops in " << c.events.size()
        << " events; real: " << c.reals.size() << " eclipses (" << reference_name() << ")\n"
        << "found: the nearest clock event of the family within +-1 day of the peak; offset: "
           "clock - real\n\n";
    // 200 bytes holds the nine padded columns of a row; snprintf cuts off anything longer rather
    // than writing past the buffer.
    char line[200];
    std::snprintf(line, sizeof line, "%-6s %-10s %13s %7s  %12s  %8s %7s %7s  %13s\n", "family",
                  "real kind", "found / real", "found", "false alarms", "median h", "p10 h",
                  "p90 h", "kind agrees");
    out << line;
    for (const SummaryRow& r : summarise(c.comparison, c.events)) {
        // A found/real ratio such as "12 / 15" is built here because it fills a single column. The
        // next column holds percent(12, 15), which is "80.0%".
        const std::string ratio = std::to_string(r.found) + " / " + std::to_string(r.real);
        // When nothing was found the kind-agrees column shows "-". Otherwise it shows a count and
        // its share of the found ones, for example "9 (75.0%)" for 9 of 12.
        const std::string agrees = r.found == 0 ? "-"
                                                : std::to_string(r.kind_agrees) + " (" +
                                                      percent(r.kind_agrees, r.found) + ")";
        // Only the whole-family rows carry false_alarms, so the per-kind rows leave that column
        // blank. Offsets that are absent, because nothing was found, print as "-".
        std::snprintf(line, sizeof line, "%-6s %-10s %13s %7s  %12s  %8s %7s %7s  %13s\n",
                      family_name(r.family), r.kind ? real_kind_name(*r.kind) : "all",
                      ratio.c_str(), percent(r.found, r.real).c_str(),
                      r.false_alarms ? std::to_string(*r.false_alarms).c_str() : "",
                      r.offset_median_h ? fixed(r.offset_median_h).c_str() : "-",
                      r.offset_p10_h ? fixed(r.offset_p10_h).c_str() : "-",
                      r.offset_p90_h ? fixed(r.offset_p90_h).c_str() : "-", agrees.c_str());
        out << line;
    }
}

// The CSV summary has the same rows as the text one. Absent values become empty fields rather than
// "-", offsets have two decimals with no forced sign, and kind_agrees is always a plain count.
void print_summary_csv(const YearsComparison& c, std::ostream& out) {
    out << "family,real_kind,real,found,false_alarms,offset_median_h,offset_p10_h,offset_p90_h,"
           "kind_agrees\n";
    for (const SummaryRow& r : summarise(c.comparison, c.events)) {
        out << family_name(r.family) << ',' << (r.kind ? real_kind_name(*r.kind) : "all") << ','
            << r.real << ',' << r.found << ','
            << (r.false_alarms ? std::to_string(*r.false_alarms) : "") << ','
            << fixed(r.offset_median_h, "%.2f") << ',' << fixed(r.offset_p10_h, "%.2f") << ','
            << fixed(r.offset_p90_h, "%.2f") << ',' << r.kind_agrees << '\n';
    }
}

// One row of the list: a real eclipse (found or missed) or a false alarm, in time order.
struct ListRow {
    // The sort key: the real eclipse's peak for a found or missed row, or the clock event's
    // midpoint for a false alarm.
    double jd;
    const RealMatch* match;  // nullptr: a false alarm
    // This is an index into c.events, or -1 when the real eclipse was missed; a false alarm always
    // has an index of 0 or more.
    int event;
};

// Real eclipses go in first and false alarms after, so at equal times the stable sort keeps the
// real eclipse ahead of the false alarm.
std::vector<ListRow> list_rows(const YearsComparison& c) {
    std::vector<ListRow> rows;
    for (const RealMatch& m : c.comparison.reals) rows.push_back({m.real->jd_ut, &m, m.event});
    for (int i : c.comparison.false_alarms) rows.push_back({c.events[i].jd_ut(), nullptr, i});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ListRow& a, const ListRow& b) { return a.jd < b.jd; });
    return rows;
}

// A line of fixed-width columns whose last ones are empty (a miss, a false alarm) ends at its
// last word.
std::string without_trailing_blanks(const char* line) {
    // Only spaces and the newline are stripped, and the caller adds the newline back. A line with
    // nothing but blanks becomes empty.
    std::string text = line;
    const std::size_t end = text.find_last_not_of(" \n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Each row of the text list is either a miss, which stops after the real columns with "missed", or
// a row with clock columns. A false alarm fills the clock columns and leaves the real kind and the
// offset empty.
void print_list_text(const YearsComparison& c, std::ostream& out) {
    out << "\nreal (UT)           family kind       clock (UT)          clock kind      stops  "
           "offset h\n";
    char line[200];
    for (const ListRow& row : list_rows(c)) {
        std::string real_date, family, kind, status;
        if (row.match) {
            real_date = date_text_of_julian_day(row.match->real->jd_ut);
            family = family_name(row.match->real->family);
            kind = real_kind_name(row.match->real->kind);
        } else {
            real_date = "false alarm";
            family = family_name(c.events[row.event].family());
        }
        // A negative event can come only from a real eclipse with no clock event within the
        // window, because false alarms always carry an event index.
        if (row.event < 0) {
            std::snprintf(line, sizeof line, "%-19s %-6s %-10s %s\n", real_date.c_str(),
                          family.c_str(), kind.c_str(), "missed");
        } else {
            const ClockEvent& e = c.events[row.event];
            std::string offset, note;
            if (row.match) {
                // The offset uses the default "%+.1f", so an event 6.25 hours after the peak shows
                // as "+6.2" or "+6.3", depending on how the value is stored.
                offset = fixed(row.match->offset_hours);
                if (!row.match->kind_agrees) note = "  kind differs";
            }
            std::snprintf(line, sizeof line, "%-19s %-6s %-10s %-19s %-15s %5d %9s%s\n",
                          real_date.c_str(), family.c_str(), kind.c_str(),
                          date_text_of_julian_day(e.jd_ut()).c_str(),
                          eclipse_kind_name(e.strongest), e.stops, offset.c_str(), note.c_str());
        }
        out << without_trailing_blanks(line) << '\n';
    }
}

// Every CSV row has the same 11 fields in the order of the header. Each branch below writes its
// own share of the separators so that the columns line up.
void print_list_csv(const YearsComparison& c, std::ostream& out) {
    out << "status,family,real_kind,real_jd_ut,real_date_ut,clock_jd_ut,clock_date_ut,"
           "clock_kind,stops,offset_h,kind_agrees\n";
    char jd[32];
    for (const ListRow& row : list_rows(c)) {
        // This is null only for a miss. For a false alarm `e` is always set, so dereferencing it
        // on the next branch is covered.
        const ClockEvent* e = row.event >= 0 ? &c.events[row.event] : nullptr;
        if (!row.match) {
            // For a false alarm the four commas after the family leave real_kind, real_jd_ut and
            // real_date_ut empty, and the last of them closes the real_date_ut field.
            out << "false_alarm," << family_name(e->family()) << ",,,,";
        } else {
            std::snprintf(jd, sizeof jd, "%.6f", row.match->real->jd_ut);
            out << (e ? "found," : "missed,") << family_name(row.match->real->family) << ','
                << real_kind_name(row.match->real->kind) << ',' << jd << ','
                << date_text_of_julian_day(row.match->real->jd_ut) << ',';
        }
        // Four fields: clock_jd_ut, clock_date_ut, clock_kind and stops. A miss gives four empty
        // ones instead.
        if (e) {
            std::snprintf(jd, sizeof jd, "%.6f", e->jd_ut());
            out << jd << ',' << date_text_of_julian_day(e->jd_ut()) << ','
                << eclipse_kind_name(e->strongest) << ',' << e->stops << ',';
        } else {
            out << ",,,,";
        }
        // Both offset_h and kind_agrees need a real eclipse and a clock event. A miss or a false
        // alarm gets the single comma that leaves both fields empty.
        if (row.match && e) {
            out << fixed(row.match->offset_hours, "%.2f") << ','
                << (row.match->kind_agrees ? "yes" : "no");
        } else {
            out << ',';
        }
        out << '\n';
    }
}

}  // namespace

// The real eclipses are filtered to peaks in [1 January of first_year, 1 January of last_year +
// 1). The comparison is built only after `out.reals` is complete, because its RealMatch pointers
// point into that vector and a later push_back could move it.
void compare_years(std::int64_t first_year, std::int64_t last_year, YearsComparison& out) {
    out.first_year = first_year;
    out.last_year = last_year;
    const double jd_first = julian_day_of_new_year(first_year);
    const double jd_end = julian_day_of_new_year(last_year + 1);
    out.reals.clear();
    for (const RealEclipse& r : real_eclipses()) {
        if (r.jd_ut >= jd_first && r.jd_ut < jd_end) out.reals.push_back(r);
    }
    out.events = clock_events_of_years(first_year, last_year);
    out.comparison = compare_eclipses(out.reals, out.events);
}

void print_comparison(const YearsComparison& c, CompareFormat format, bool list,
                      std::ostream& out) {
    // With CSV the output holds one table only, so the list replaces the summary.
    if (format == CompareFormat::Csv) {
        // One table per output: the list replaces the summary.
        if (list) {
            print_list_csv(c, out);
        } else {
            print_summary_csv(c, out);
        }
        return;
    }
    print_summary_text(c, out);
    if (list) print_list_text(c, out);
}

// The options are held in a shared_ptr. CLI11 writes into its fields while parsing, and the
// callback, which runs after register_compare has returned, holds a copy of the pointer.
void register_compare(CLI::App& app) {
    struct Options {
        std::string from_text, to_text;
        std::int64_t from = 0, to = 0;
        std::string format = "text";
        bool list = false;
        std::string plot;
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "compare",
        "Compare the clock's eclipses with the real ones (astronomy-engine) over whole years.");
    const std::string years =
        std::to_string(kRealFirstYear) + " to " + std::to_string(kRealLastYear);
    // The years are taken as text so that parse_year can name the text as typed in its message.
    // The range comes from the reference table, -1999 to 3000.
    cmd->add_option("--from", options->from_text, "First year (astronomical), " + years)
        ->required();
    cmd->add_option("--to", options->to_text, "Last year, inclusive, " + years)->required();
    CLI::Option* format = cmd->add_option("--format", options->format, "text or csv")
                              ->check(CLI::IsMember({"text", "csv"}));
    CLI::Option* list =
        cmd->add_flag("--list", options->list,
                      "Also every real eclipse beside its clock event, every miss and false alarm");
    CLI::Option* plot = cmd->add_option(
        "--plot", options->plot,
        "Write the offsets against the year as a PNG; - writes it to standard output instead of "
        "the summary");
    // The callback captures `format`, `list` and `plot` so it can ask whether each option was
    // given at all, through count(), and not only what value it holds.
    cmd->callback([options, format, list, plot] {
        Options& o = *options;
        // An empty --format would otherwise leave the default "text" in place.
        refuse_empty(format, o.format);
        // The years as typed: a message names the text, never a number made of it.
        o.from = parse_year("--from", o.from_text, kRealFirstYear, kRealLastYear);
        o.to = parse_year("--to", o.to_text, kRealFirstYear, kRealLastYear);
        if (o.to < o.from) {
            throw UsageError{"--to " + quoted_text(o.to_text) + " is before --from " +
                             quoted_text(o.from_text)};
        }
        // "--plot -" puts the PNG bytes on standard output, so an explicit --format or --list,
        // which could only print text, is bad usage. The message names --list when both are given.
        if (o.plot == "-" && (format->count() > 0 || list->count() > 0)) {
            throw UsageError{"--plot - puts the picture on standard output: no room for " +
                             std::string(list->count() > 0 ? "--list" : "--format")};
        }
        // The plot's target is checked before any work.
        std::optional<PictureTarget> plot_file;
        // Constructing the target is the check, so a target that is refused throws before the
        // years are compared.
        if (plot->count() > 0) plot_file.emplace(o.plot);
        YearsComparison c;
        compare_years(o.from, o.to, c);
        if (plot_file) {
            // The plot is drawn with the clock's own primitives on a fresh headless page.
            Runtime rt;
            // The plot needs a mode 12 page, because draw_comparison draws on the runtime's write
            // page in that mode.
            screen_mode(rt, 12, 0, 0, 0, 0, kScreenModeMode);
            draw_comparison(rt, c.comparison, c.events, o.from, o.to);
            // A pending runtime error, or a missing write page, means there is no picture to
            // encode. The message carries the pending error number.
            if (error_pending(rt) || !rt.pages.write_page) {
                throw Failure{"the plot could not be drawn (error " +
                              std::to_string(rt.errors.pending_error.load()) + ")"};
            }
            std::vector<std::uint8_t> bytes;
            std::string error;
            if (!encode_page_png(*rt.pages.write_page, 1, bytes, error)) throw Failure{error};
            plot_file->write(bytes);
            // A plot sent to standard output is the whole output. A plot written to a file is
            // still followed by the text report.
            if (plot_file->is_standard_output()) return;
        }
        // The report is made whole, then written: its size is bounded by the years.
        std::ostringstream text;
        // Any value other than "csv" gives text, and the IsMember check leaves only "text" as the
        // other choice.
        print_comparison(c, o.format == "csv" ? CompareFormat::Csv : CompareFormat::Text, o.list,
                         text);
        StandardOutput out;
        out.put(text.str());
        out.flush();
    });
}

}  // namespace ulm::cli
