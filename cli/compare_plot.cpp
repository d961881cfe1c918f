// The comparison as a picture: clock - real in hours against the year, on the clock's own
// 640 x 480 page with its 16 colours and its 8 x 16 CP437 font.
//
// The layout keeps to the text grid (80 x 30 cells of 8 x 16 pixels) so that every label sits in
// a cell of its own and never on a drawn line: the +-24 h plot spans rows 4 to 24, whose
// centres carry the +24, +12, 0, -12 and -24 h lines; the band of misses is row 3, the band of
// false alarms row 25, the year labels row 26.
#include <algorithm>
#include <cmath>
#include <string>

#include "cli/compare.h"
#include "draw/draw.h"
#include "runtime/graphics.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace ulm::cli {

namespace {

constexpr int kCell = 8;                // cell width
constexpr int kRowHeight = 16;          // cell height
constexpr int kLeft = 9 * kCell;        // plot from column 10 ...
constexpr int kRight = 79 * kCell - 1;  // ... to column 79
constexpr double kHoursRange = 24;      // a found eclipse lies within a day
constexpr int kTopRow = 4;              // +24 h
constexpr int kZeroRow = 14;            // 0 h
constexpr int kRowsPer12Hours = 5;

constexpr std::int32_t kSolarColour = 14;  // yellow
constexpr std::int32_t kLunarColour = 11;  // light cyan
constexpr std::int32_t kTextColour = 15;
constexpr std::int32_t kAxisColour = 7;
constexpr std::int32_t kGridColour = 8;
constexpr std::int32_t kBandColour = 12;  // light red: the labels of misses and false alarms

int row_centre(int row) {
    return (row - 1) * kRowHeight + kRowHeight / 2;
}

double y_of_hours(double h) {
    const double per_hour = static_cast<double>(kRowsPer12Hours * kRowHeight) / 12;
    return row_centre(kZeroRow) - h * per_hour;
}

std::int32_t colour_of(EclipseFamily family) {
    return family == EclipseFamily::Solar ? kSolarColour : kLunarColour;
}

void text_at(Runtime& rt, int row, int column, const std::string& text, std::int32_t colour) {
    set_color(rt, static_cast<std::uint32_t>(colour), 0, 0, kColorForeground);
    locate(rt, row, std::clamp(column, 1, 80 - static_cast<int>(text.size())), 0, 0, 0,
           kLocateRow | kLocateColumn);
    print_text(rt, text, false);
}

void line(Runtime& rt, double x1, double y1, double x2, double y2, std::int32_t colour,
          int style = -1) {
    std::uint32_t passed = kLineFirstPoint | kLineColor;
    if (style >= 0) passed |= kLineStyle;
    draw_line(rt, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
              static_cast<float>(y2), colour, kLine, style, passed);
}

void filled_box(Runtime& rt, double x1, double y1, double x2, double y2, std::int32_t colour) {
    draw_line(rt, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
              static_cast<float>(y2), colour, kFilledBox, 0, kLineFirstPoint | kLineColor);
}

// A year step that gives at most `max_labels` labels over `years`: 1, 2, 5, 10, 20, 50, ...
std::int64_t year_step(std::int64_t years, std::int64_t max_labels) {
    for (std::int64_t base = 1;; base *= 10) {
        for (std::int64_t m : {1, 2, 5}) {
            if (years / (m * base) <= max_labels) return m * base;
        }
    }
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

void draw_comparison(Runtime& rt, const Comparison& comparison, std::span<const ClockEvent> events,
                     std::int64_t first_year, std::int64_t last_year) {
    const double jd_first = julian_day_of_new_year(first_year);
    const double jd_end = julian_day_of_new_year(last_year + 1);
    // Marks sit on whole pixels, so that each square is 3 x 3 and each tick one pixel wide.
    auto x_of = [&](double jd) {
        return std::floor(kLeft + (jd - jd_first) / (jd_end - jd_first) * (kRight - kLeft) + 0.5);
    };

    // Title and legend.
    const std::string span = std::to_string(first_year) + ".." + std::to_string(last_year);
    text_at(rt, 1, 2, "Ulm clock minus real sky, hours, " + span, kTextColour);
    text_at(rt, 2, 2, "\xFE solar", kSolarColour);
    text_at(rt, 2, 12, "\xFE lunar", kLunarColour);
    text_at(rt, 2, 22, "found within a day; misses and false alarms: ticks", kAxisColour);
    text_at(rt, 3, 2, "missed", kBandColour);
    text_at(rt, 25, 2, "false", kBandColour);

    // Hour lines with their labels, the zero line brighter.
    for (int k = -2; k <= 2; ++k) {
        const double h = 12.0 * k;
        const int row = kZeroRow - k * kRowsPer12Hours;
        const std::string label = k == 0 ? "0 h" : (k > 0 ? "+" : "") + std::to_string(12 * k);
        text_at(rt, row, 9 - static_cast<int>(label.size()), label, kTextColour);
        line(rt, kLeft, y_of_hours(h), kRight, y_of_hours(h), k == 0 ? kAxisColour : kGridColour,
             k == 0 ? -1 : 0xAAAA);
    }
    line(rt, kLeft, y_of_hours(kHoursRange), kLeft, y_of_hours(-kHoursRange), kAxisColour);
    line(rt, kRight, y_of_hours(kHoursRange), kRight, y_of_hours(-kHoursRange), kAxisColour);

    // Years: ticks and labels on 1 January, at most 8 labels of up to 5 characters.
    const std::int64_t step = year_step(last_year + 1 - first_year, 7);
    for (std::int64_t y = floor_div(first_year + step - 1, step) * step; y <= last_year + 1;
         y += step) {
        const double x = x_of(julian_day_of_new_year(y));
        line(rt, x, y_of_hours(kHoursRange), x, y_of_hours(-kHoursRange), kGridColour, 0x8888);
        line(rt, x, y_of_hours(-kHoursRange), x, y_of_hours(-kHoursRange) + 4, kAxisColour);
        const std::string label = std::to_string(y);
        const int column =
            static_cast<int>(std::lround(x / kCell)) + 1 - static_cast<int>(label.size()) / 2;
        text_at(rt, 26, column, label, kTextColour);
    }

    // The marks: found eclipses as small squares, misses and false alarms as ticks in their
    // bands (solar in the upper half, lunar in the lower).
    auto tick = [&](int row, EclipseFamily family, double jd) {
        const double top = (row - 1) * kRowHeight + (family == EclipseFamily::Solar ? 1 : 9);
        const double x = x_of(jd);
        line(rt, x, top, x, top + 5, colour_of(family));
    };
    int found[2] = {0, 0}, real[2] = {0, 0}, false_alarms[2] = {0, 0};
    for (const RealMatch& m : comparison.reals) {
        const int f = static_cast<int>(m.real->family);
        ++real[f];
        if (m.event < 0) {
            tick(3, m.real->family, m.real->jd_ut);
            continue;
        }
        ++found[f];
        const double x = x_of(m.real->jd_ut);
        const double y = std::floor(y_of_hours(m.offset_hours) + 0.5);
        filled_box(rt, x - 1, y - 1, x + 1, y + 1, colour_of(m.real->family));
    }
    for (int i : comparison.false_alarms) {
        ++false_alarms[static_cast<int>(events[i].family())];
        tick(25, events[i].family(), events[i].jd_ut());
    }

    // The counts under the plot, so the picture stands on its own.
    for (int f = 0; f < 2; ++f) {
        const std::string text = std::string(family_name(static_cast<EclipseFamily>(f))) + ": " +
                                 std::to_string(found[f]) + " of " + std::to_string(real[f]) +
                                 " found, " + std::to_string(false_alarms[f]) + " false alarms";
        text_at(rt, 28 + f, 10, text, colour_of(static_cast<EclipseFamily>(f)));
    }
}

}  // namespace ulm::cli
