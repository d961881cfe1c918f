// The picture of the clock: solar and lunar hands with their disks, the 24-hour dial with its
// spokes, ring and hour labels, the date and time, and the draconic hand's eclipse limits.
#include <array>
#include <cmath>

#include "clock/clock.h"
#include "draw/draw.h"
#include "runtime/graphics.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

namespace {

// The pi of the hand formula and the (shorter) pi of the dial points; both are part of where
// the pixels fall.
constexpr double kHandPi = 3.1415926535;
constexpr double kDialPi = 3.14159;

constexpr float kCentreX = 320;
constexpr float kCentreY = 240;

struct Point {
    float x, y;
};

// The direction of a line leaving the centre at `diff` = 90 - angle degrees (counted
// anticlockwise from the right, as the formula has it); its cosine and sine serve every point
// on the line.
struct Direction {
    double cos, sin;
};
Direction direction(double diff) {
    const double rad = kHandPi * diff / 180;
    return {std::cos(rad), std::sin(rad)};
}

// The point at radius r in that direction, computed in double and stored single.
Point hand_point(double r, Direction d) {
    return {static_cast<float>(320 + r * d.cos), static_cast<float>(240 - r * d.sin)};
}

// Colours, rows and columns arrive as numbers and are rounded half to even.
std::int32_t integer_of(float value) {
    return static_cast<std::int32_t>(round_to_integer(value));
}

DialPoint compute_dial_point(int index) {
    // One every 30 degrees anticlockwise from the right; radius 210 held as a 16-bit integer.
    const std::int16_t radius = 210;
    const double phi = index * 30.0;
    const double x = std::floor(radius * std::cos(phi * kDialPi / 180) + 0.5) + 320;
    const double y = 240 - std::floor(radius * std::sin(phi * kDialPi / 180) + 0.5);
    return {static_cast<float>(x), static_cast<float>(y)};
}

// The ring points never change: computed once, not at every picture of the animation.
const std::array<DialPoint, 12>& dial_points() {
    static const std::array<DialPoint, 12> points = [] {
        std::array<DialPoint, 12> p{};
        for (int i = 0; i < 12; ++i) p[i] = compute_dial_point(i);
        return p;
    }();
    return points;
}

}  // namespace

DialPoint dial_point(int index) {
    return dial_points()[static_cast<std::size_t>(index % 12)];
}

namespace {

// A hand: a line from the centre to `length`, then a filled disk of `disk_radius` centred a
// little further out at `disk_at`. The solar hand's line takes the current foreground colour,
// the lunar hand's its own.
void draw_hand(Runtime& rt, double diff, double length, double disk_at, double disk_radius,
               float colour, bool line_colour_given) {
    // At epochs far beyond the calendar the hand's angle cannot be computed (NaN). Such a hand
    // is left out whole: without its disk the fill would have no border and flood the page.
    if (!std::isfinite(diff)) return;
    const Direction d = direction(diff);
    const Point tip = hand_point(length, d);
    const Point disk = hand_point(disk_at, d);
    if (line_colour_given) {
        draw_line(rt, kCentreX, kCentreY, tip.x, tip.y, integer_of(colour), kLine, 0,
                  kLineFirstPoint | kLineColor);
    } else {
        draw_line(rt, kCentreX, kCentreY, tip.x, tip.y, 0, kLine, 0, kLineFirstPoint);
    }
    end_of_statement(rt, __LINE__);
    draw_circle(rt, disk.x, disk.y, disk_radius, integer_of(colour), 0, 0, 0, kCircleColor);
    end_of_statement(rt, __LINE__);
    paint_region(rt, 0, 0, integer_of(colour), 0, nullptr, kPaintRelative | kPaintFill);
    end_of_statement(rt, __LINE__);
}

}  // namespace

void draw_sun_hand(Runtime& rt, float angle, float colour) {
    set_color(rt, static_cast<std::uint32_t>(integer_of(colour)), 0, 0, kColorForeground);
    end_of_statement(rt, __LINE__);
    const float diff = 90.0f - angle;  // formed in single: the angle arrives as a single
    draw_hand(rt, diff, 194, 194 + 3, 6, colour, false);
}

void draw_moon_hand(Runtime& rt, double angle, float colour) {
    draw_hand(rt, 90 - angle, 178, 178 + 2, 4, colour, true);
}

void draw_draconic_hand(Runtime& rt, double angle, float colour) {
    // Four diameters: the dashed pair marks the node distance of total solar eclipses, the
    // solid pair the limit of partial ones. The hand itself is not drawn.
    if (!std::isfinite(angle)) return;  // no angle, no limits to mark
    struct Limit {
        double offset;
        double radius;
        bool dashed;
    };
    constexpr Limit kLimits[] = {{kSolarTotalLimitDegrees, 170, true},
                                 {-kSolarTotalLimitDegrees, 170, true},
                                 {kSolarPartialLimitDegrees, 190, false},
                                 {-kSolarPartialLimitDegrees, 190, false}};
    constexpr std::int32_t kDashes = 0x0707;
    for (const Limit& limit : kLimits) {
        const Point a = hand_point(limit.radius, direction(90 - angle - limit.offset));
        const Point b = hand_point(limit.radius, direction(270 - angle - limit.offset));
        if (limit.dashed) {
            draw_line(rt, a.x, a.y, b.x, b.y, integer_of(colour), kLine, kDashes,
                      kLineFirstPoint | kLineColor | kLineStyle);
        } else {
            draw_line(rt, a.x, a.y, b.x, b.y, integer_of(colour), kLine, 0,
                      kLineFirstPoint | kLineColor);
        }
        end_of_statement(rt, __LINE__);
    }
}

void draw_dial(Runtime& rt, float day, float month, float year, double day_fraction, float colour) {
    set_color(rt, static_cast<std::uint32_t>(integer_of(colour)), 0, 0, kColorForeground);
    end_of_statement(rt, __LINE__);

    locate(rt, 2, 2, 0, 0, 0, kLocateRow | kLocateColumn);
    end_of_statement(rt, __LINE__);
    print_line(rt, kAttribution);
    end_of_statement(rt, __LINE__);

    // The date, '20. 3.2015'.
    locate(rt, 3, 2, 0, 0, 0, kLocateRow | kLocateColumn);
    end_of_statement(rt, __LINE__);
    print_formatted(rt, "##", day, false);
    end_of_statement(rt, __LINE__);
    print_items(rt, ".");
    end_of_statement(rt, __LINE__);
    print_formatted(rt, "##", month, false);
    end_of_statement(rt, __LINE__);
    print_items(rt, ".");
    end_of_statement(rt, __LINE__);
    print_formatted(rt, "####", year, true);
    end_of_statement(rt, __LINE__);

    // The time, '  9:45': hours and minutes both come from the hour rounded down to a thousandth
    // after adding one, so a time a hair below a full hour shows as that hour.
    const DialTime time = dial_time(day_fraction);
    print_formatted(rt, " ##", time.hours, false);
    end_of_statement(rt, __LINE__);
    print_items(rt, ":");
    end_of_statement(rt, __LINE__);
    print_formatted(rt, "##", time.minutes, true);
    end_of_statement(rt, __LINE__);

    // Six spokes between opposite dial points, one every two hours.
    constexpr int kSpokes[6][2] = {{3, 9}, {2, 8}, {1, 7}, {0, 6}, {11, 5}, {10, 4}};
    for (const auto& spoke : kSpokes) {
        const DialPoint a = dial_point(spoke[0]);
        const DialPoint b = dial_point(spoke[1]);
        draw_line(rt, a.x, a.y, b.x, b.y, integer_of(colour), kLine, 0,
                  kLineFirstPoint | kLineColor);
        end_of_statement(rt, __LINE__);
    }

    draw_circle(rt, kCentreX, kCentreY, 210, 0, 0, 0, 0, 0);
    end_of_statement(rt, __LINE__);

    // The hour labels, placed on the text grid near their dial points.
    struct Label {
        const char* text;
        int point;
        float row_offset;
    };
    constexpr Label kLabels[] = {{"24", 3, 0.5f}, {"02", 2, 0.5f},  {"04", 1, 1.5f},
                                 {"06", 0, 0.5f}, {"08", 11, 0.5f}, {"10", 10, 1.5f},
                                 {"12", 9, 0.5f}, {"14", 8, 1.5f},  {"16", 7, 0.5f},
                                 {"18", 6, 0.0f}, {"20", 5, 1.5f},  {"22", 4, 0.5f}};
    for (const Label& label : kLabels) {
        const DialPoint p = dial_point(label.point);
        const float column = std::floor(80.0f * p.x / 640.0f + 0.5f);
        const float row = std::floor(30.0f * p.y / 480.0f + label.row_offset);
        locate(rt, integer_of(row), integer_of(column), 0, 0, 0, kLocateRow | kLocateColumn);
        end_of_statement(rt, __LINE__);
        print_line(rt, RtString(label.text));
        end_of_statement(rt, __LINE__);
    }

    // The hub.
    draw_circle(rt, kCentreX, kCentreY, 10, 3, 0, 0, 0, kCircleColor);
    end_of_statement(rt, __LINE__);
    paint_region(rt, 0, 0, 3, 0, nullptr, kPaintRelative | kPaintFill);
    end_of_statement(rt, __LINE__);
}

DialTime dial_time(double day_fraction) {
    const double hours = 24 * day_fraction;
    const float rounded = static_cast<float>(std::floor((hours + 0.001) * 1000) / 1000);
    const float fraction = static_cast<float>(rounded - std::floor(rounded));
    const float minutes = 60.0f * fraction;
    return {std::floor(static_cast<double>(rounded)), std::floor(minutes)};
}

// The same templates and the same single or double variants as draw_dial, into one text.
RtString dial_date_text(Runtime& rt, float day, float month, float year) {
    RtString out;
    print_using(rt, "##", day, 0, out);
    out += '.';
    print_using(rt, "##", month, 0, out);
    out += '.';
    print_using(rt, "####", year, 0, out);
    return out;
}

RtString dial_time_text(Runtime& rt, double day_fraction) {
    const DialTime time = dial_time(day_fraction);
    RtString out;
    print_using(rt, " ##", time.hours, 0, out);
    out += ':';
    print_using(rt, "##", time.minutes, 0, out);
    return out;
}

void draw_clock(Runtime& rt, const ClockState& state) {
    draw_sun_hand(rt, static_cast<float>(state.sun_angle), 15);
    end_of_statement(rt, __LINE__);
    draw_moon_hand(rt, state.moon_angle, 14);
    end_of_statement(rt, __LINE__);
    draw_dial(rt, state.day, state.month, state.year, state.day_fraction, 15);
    end_of_statement(rt, __LINE__);
    draw_draconic_hand(rt, state.draconic_angle, 10);
    end_of_statement(rt, __LINE__);
}

EclipseKind report_eclipses(Runtime& rt, const ClockState& state) {
    const EclipseKind kind = classify_eclipse(state);
    if (kind != EclipseKind::NoEclipse) {
        const EclipseLines lines = eclipse_lines(kind);
        print_line(rt, lines.first);
        end_of_statement(rt, __LINE__);
        print_line(rt, lines.second);
        end_of_statement(rt, __LINE__);
    }
    return kind;
}

}  // namespace ulm
