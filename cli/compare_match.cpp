// The comparison's arithmetic: absolute time, the reference table, matching and summary.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/compare.h"
#include "cli/zone.h"

namespace ulm::cli {

namespace {

// This helper never returns, so callers need no return after it. Its line number counts every line
// of the table, comments and blank lines included.
[[noreturn]] void bad_row(std::size_t line, const std::string& why) {
    throw std::runtime_error("real eclipses, line " + std::to_string(line) + ": " + why);
}

double hours(double days) {
    return days * 24;
}

}  // namespace

std::string date_text_of_julian_day(double jd) {
    // Rounded to the minute first (floor(x + 0.5), as the table's generator rounds, so that both
    // give the same minute for every row): 23:59:40 becomes 00:00 of the next day.
    const CivilTime c = civil_of(instant_of_julian_day_minute(jd));
    // 48 bytes is enough for a year of any 64-bit width plus the date and time. A negative year
    // prints with its sign, as in "-584-05-28 09:30".
    char text[48];
    std::snprintf(text, sizeof text, "%lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute);
    return text;
}

double julian_day_of_new_year(std::int64_t year) {
    // The whole-day count of the date is turned into a Julian Day by a constant shift. The result
    // is the Julian Day of that date at 00:00 UT.
    return static_cast<double>(days_of_date(year, 1, 1)) + kJulianDayOfUnixTime;
}

const char* family_name(EclipseFamily family) {
    return family == EclipseFamily::Solar ? "solar" : "lunar";
}

const char* real_kind_name(RealKind kind) {
    switch (kind) {
        case RealKind::Total:
            return "total";
        case RealKind::Annular:
            return "annular";
        case RealKind::Hybrid:
            return "hybrid";
        case RealKind::Partial:
            return "partial";
        case RealKind::Penumbral:
            return "penumbral";
    }
    // This is reached only for a value outside the five enumerators.
    return "?";
}

bool kinds_agree(EclipseKind clock, RealKind real) {
    // Each clock kind maps to the real kinds it names. Only SolarTotal accepts more than one, and
    // NoEclipse agrees with nothing.
    switch (clock) {
        case EclipseKind::SolarTotal:
            return real == RealKind::Total || real == RealKind::Annular || real == RealKind::Hybrid;
        case EclipseKind::SolarPartial:
            return real == RealKind::Partial;
        case EclipseKind::LunarTotal:
            return real == RealKind::Total;
        case EclipseKind::LunarPartial:
            return real == RealKind::Partial;
        case EclipseKind::LunarPenumbral:
            return real == RealKind::Penumbral;
        case EclipseKind::NoEclipse:
            break;
    }
    return false;
}

std::vector<RealEclipse> parse_real_eclipses(std::string_view csv) {
    std::vector<RealEclipse> out;
    bool header_seen = false;
    std::size_t line_number = 0;
    // Each pass cuts off one line. A last line with no newline is taken whole because find returns
    // npos, so the whole remainder is removed.
    while (!csv.empty()) {
        const std::size_t end = csv.find('\n');
        std::string_view line = csv.substr(0, end);
        csv.remove_prefix(end == std::string_view::npos ? csv.size() : end + 1);
        ++line_number;
        // A trailing carriage return is dropped, so a table saved with CRLF line ends reads the
        // same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // The first line that is neither blank nor a comment must be the exact header. Comments
        // and blank lines may still appear between the data rows later on.
        if (!header_seen) {
            if (line != "family,kind,jd_ut,date_ut") bad_row(line_number, "unexpected header");
            header_seen = true;
            continue;
        }
        std::string_view fields[4];
        // The first three fields end at commas and the fourth takes the rest of the line. A row
        // "solar,total,2451545.5" has only two commas and is refused as too few fields.
        for (int i = 0; i < 4; ++i) {
            const std::size_t comma = i < 3 ? line.find(',') : std::string_view::npos;
            if (i < 3 && comma == std::string_view::npos) bad_row(line_number, "too few fields");
            fields[i] = line.substr(0, comma);
            line.remove_prefix(i < 3 ? comma + 1 : line.size());
        }
        if (fields[3].find(',') != std::string_view::npos) bad_row(line_number, "too many fields");

        RealEclipse e;
        if (fields[0] == "solar") {
            e.family = EclipseFamily::Solar;
        } else if (fields[0] == "lunar") {
            e.family = EclipseFamily::Lunar;
        } else {
            bad_row(line_number, "family must be solar or lunar");
        }
        const std::string_view kind = fields[1];
        // "total" and "partial" are accepted for both families. "annular" and "hybrid" are
        // accepted only for solar rows and "penumbral" only for lunar ones, so "lunar,annular" is
        // an unknown kind.
        if (kind == "total") {
            e.kind = RealKind::Total;
        } else if (kind == "partial") {
            e.kind = RealKind::Partial;
        } else if (e.family == EclipseFamily::Solar && kind == "annular") {
            e.kind = RealKind::Annular;
        } else if (e.family == EclipseFamily::Solar && kind == "hybrid") {
            e.kind = RealKind::Hybrid;
        } else if (e.family == EclipseFamily::Lunar && kind == "penumbral") {
            e.kind = RealKind::Penumbral;
        } else {
            bad_row(line_number, "unknown kind '" + std::string(kind) + "'");
        }
        const char* first = fields[2].data();
        const char* last = first + fields[2].size();
        // from_chars refuses leading spaces and a '+'. The ptr check refuses trailing text such as
        // "2451545.5x", and isfinite refuses the "inf" and "nan" that from_chars would accept.
        const auto [ptr, ec] = std::from_chars(first, last, e.jd_ut);
        if (ec != std::errc() || ptr != last || !std::isfinite(e.jd_ut)) {
            bad_row(line_number, "jd_ut is not a number");
        }
        // Rows must not go back in time. Equal times are allowed, so a solar and a lunar row may
        // share a Julian Day.
        if (!out.empty() && e.jd_ut < out.back().jd_ut) bad_row(line_number, "out of time order");
        e.date_ut = std::string(fields[3]);
        out.push_back(std::move(e));
    }
    if (!header_seen) bad_row(line_number, "no header");
    return out;
}

const std::vector<RealEclipse>& real_eclipses() {
    // The table is parsed on the first call only. If parsing throws, the static is left
    // uninitialised and the next call parses again.
    static const std::vector<RealEclipse> table = parse_real_eclipses(real_eclipses_csv());
    return table;
}

Comparison compare_eclipses(std::span<const RealEclipse> reals,
                            std::span<const ClockEvent> events) {
    // Each family's events and real eclipses as sorted times, for nearest-neighbour searches.
    struct Times {
        std::vector<double> jd;
        std::vector<int> index;
    };
    // The family's event indices are sorted by midpoint time. The jd vector is filled in that same
    // order, so jd[k] is the time of events[index[k]].
    auto event_times = [&](EclipseFamily family) {
        Times t;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].family() == family) t.index.push_back(static_cast<int>(i));
        }
        std::stable_sort(t.index.begin(), t.index.end(),
                         [&](int a, int b) { return events[a].jd_ut() < events[b].jd_ut(); });
        for (int i : t.index) t.jd.push_back(events[i].jd_ut());
        return t;
    };
    auto real_times = [&](EclipseFamily family) {
        Times t;
        for (std::size_t i = 0; i < reals.size(); ++i) {
            if (reals[i].family == family) t.index.push_back(static_cast<int>(i));
        }
        std::stable_sort(t.index.begin(), t.index.end(),
                         [&](int a, int b) { return reals[a].jd_ut < reals[b].jd_ut; });
        for (int i : t.index) t.jd.push_back(reals[i].jd_ut);
        return t;
    };
    // Position in `t` of the time nearest to jd (the earlier of two equally near), or -1.
    auto nearest = [](const Times& t, double jd) -> int {
        // lower_bound finds the first time not before jd. With times {10, 12}: jd 11 gives k = 1,
        // and since 11 - 10 = 1 <= 12 - 11 = 1 the earlier, position 0, wins. jd 9 gives 0 and jd
        // 13 gives 1.
        if (t.jd.empty()) return -1;
        const auto after = std::lower_bound(t.jd.begin(), t.jd.end(), jd);
        const int k = static_cast<int>(after - t.jd.begin());
        if (k == 0) return 0;
        if (k == static_cast<int>(t.jd.size())) return k - 1;
        return jd - t.jd[k - 1] <= t.jd[k] - jd ? k - 1 : k;
    };

    Comparison out;
    // These arrays are indexed with static_cast<int>(family), which relies on Solar being 0 and
    // Lunar 1, the order they are built in here.
    const Times event_by_family[2] = {event_times(EclipseFamily::Solar),
                                      event_times(EclipseFamily::Lunar)};
    const Times real_by_family[2] = {real_times(EclipseFamily::Solar),
                                     real_times(EclipseFamily::Lunar)};

    for (const RealEclipse& r : reals) {
        RealMatch m;
        m.real = &r;
        const Times& t = event_by_family[static_cast<int>(r.family)];
        const int k = nearest(t, r.jd_ut);
        // The window is closed, so exactly one day away still counts. An event at JD 2451545.25
        // against a peak at 2451545.0 gives an offset of +6 hours.
        if (k >= 0 && std::fabs(t.jd[k] - r.jd_ut) <= kMatchWindowDays) {
            m.event = t.index[k];
            m.offset_hours = hours(t.jd[k] - r.jd_ut);
            m.kind_agrees = kinds_agree(events[m.event].strongest, r.kind);
        }
        out.reals.push_back(m);
    }
    // Each event is tested on its own against the nearest real eclipse of its family. Two events a
    // few hours apart near one eclipse are both kept out of false_alarms, even though the eclipse
    // matches only one of them.
    for (int f = 0; f < 2; ++f) {
        const Times& t = event_by_family[f];
        const Times& real = real_by_family[f];
        for (std::size_t i = 0; i < t.jd.size(); ++i) {
            const int k = nearest(real, t.jd[i]);
            if (k < 0 || std::fabs(real.jd[k] - t.jd[i]) > kMatchWindowDays) {
                out.false_alarms.push_back(t.index[i]);
            }
        }
    }
    // The two families' false alarms are merged into one time order. At equal times the stable
    // sort keeps solar ones before lunar ones.
    std::stable_sort(out.false_alarms.begin(), out.false_alarms.end(),
                     [&](int a, int b) { return events[a].jd_ut() < events[b].jd_ut(); });
    return out;
}

std::optional<double> percentile(std::span<const double> sorted, double p) {
    if (sorted.empty()) return std::nullopt;
    // h is the fractional rank. For 5 values and p = 10, h = 0.4, giving sorted[0] + 0.4 *
    // (sorted[1] - sorted[0]).
    const double h = (static_cast<double>(sorted.size()) - 1) * p / 100;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    // This case covers p = 100, where h = n - 1, and a single value, where h = 0 and lo + 1 = 1.
    // In both the last value is returned without reading past the end.
    if (lo + 1 >= sorted.size()) return sorted.back();
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

std::vector<SummaryRow> summarise(const Comparison& comparison,
                                  std::span<const ClockEvent> events) {
    // A row counts the reals of the family, and of the kind when one is given. The offsets and
    // kind agreements cover only the found ones, and the offsets are sorted for the percentiles.
    auto row_for = [&](EclipseFamily family, std::optional<RealKind> kind) {
        SummaryRow row;
        row.family = family;
        row.kind = kind;
        std::vector<double> offsets;
        for (const RealMatch& m : comparison.reals) {
            if (m.real->family != family || (kind && m.real->kind != *kind)) continue;
            ++row.real;
            if (m.event < 0) continue;
            ++row.found;
            offsets.push_back(m.offset_hours);
            if (m.kind_agrees) ++row.kind_agrees;
        }
        std::sort(offsets.begin(), offsets.end());
        row.offset_median_h = percentile(offsets, 50);
        row.offset_p10_h = percentile(offsets, 10);
        row.offset_p90_h = percentile(offsets, 90);
        // False alarms have no real kind, so only the whole-family row counts them.
        if (!kind) {
            int n = 0;
            for (int i : comparison.false_alarms) n += events[i].family() == family;
            row.false_alarms = n;
        }
        return row;
    };
    auto any_of_kind = [&](EclipseFamily family, RealKind kind) {
        return std::any_of(
            comparison.reals.begin(), comparison.reals.end(),
            [&](const RealMatch& m) { return m.real->family == family && m.real->kind == kind; });
    };

    std::vector<SummaryRow> rows;
    // The solar rows come in the order total, annular, hybrid, partial, then the whole family. The
    // hybrid row is left out when no solar hybrid is among the reals.
    for (RealKind k : {RealKind::Total, RealKind::Annular, RealKind::Hybrid, RealKind::Partial}) {
        if (k == RealKind::Hybrid && !any_of_kind(EclipseFamily::Solar, k)) continue;
        rows.push_back(row_for(EclipseFamily::Solar, k));
    }
    rows.push_back(row_for(EclipseFamily::Solar, std::nullopt));
    // The lunar rows are always present, even when a kind has no eclipses. Such a row has real 0,
    // found 0 and empty offsets.
    for (RealKind k : {RealKind::Total, RealKind::Partial, RealKind::Penumbral}) {
        rows.push_back(row_for(EclipseFamily::Lunar, k));
    }
    rows.push_back(row_for(EclipseFamily::Lunar, std::nullopt));
    return rows;
}

}  // namespace ulm::cli
