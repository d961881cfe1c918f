// Epochs on the command line: 'Y-M-D HH:MM', the four answers of the clock's epoch dialog.
#include <cctype>
#include <string>

#include "cli/commands.h"

namespace ulm::cli {

namespace {

// Reads one run of digits at `pos`; false if there is none or it is longer than `max_digits`.
bool take_digits(const std::string& text, std::size_t& pos, std::size_t max_digits,
                 std::string& out) {
    const std::size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start || pos - start > max_digits) return false;
    out = text.substr(start, pos - start);
    return true;
}

// The dialog's number fields refuse a leading zero before other digits as it is typed ("02"
// would be taken as 0, which keeps the default): the answer to type is the number without them.
std::string without_leading_zeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

[[noreturn]] void bad_epoch(const std::string& text, const std::string& why) {
    throw UsageError{"bad epoch '" + text + "': " + why};
}

}  // namespace

EpochText parse_epoch(const std::string& text) {
    EpochText epoch;
    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++pos;
    std::string year, month, day, hours, minutes;
    // Years beyond 15 digits are past any meaning the clock's single-precision year can give.
    if (!take_digits(text, pos, 15, year) || pos >= text.size() || text[pos++] != '-' ||
        !take_digits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
        !take_digits(text, pos, 2, day)) {
        bad_epoch(text, "expected Y-M-D HH:MM, for example 2027-02-06 09:00");
    }
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') {
            bad_epoch(text, "expected Y-M-D HH:MM, for example 2027-02-06 09:00");
        }
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
        if (!take_digits(text, pos, 2, hours) || pos >= text.size() || text[pos++] != ':' ||
            !take_digits(text, pos, 2, minutes) || minutes.size() != 2 || pos != text.size()) {
            bad_epoch(text, "the time must be HH:MM or H:MM");
        }
    } else {
        // No time: the dialog's default, 13:00 Greenwich time.
        hours = "13";
        minutes = "00";
    }
    const int month_value = std::stoi(month);
    const int day_value = std::stoi(day);
    const int hours_value = std::stoi(hours);
    const int minutes_value = std::stoi(minutes);
    if (month_value < 1 || month_value > 12) bad_epoch(text, "the month must be 1 to 12");
    if (day_value < 1 || day_value > 31) bad_epoch(text, "the day must be 1 to 31");
    if (minutes_value > 59) bad_epoch(text, "the minutes must be 00 to 59");
    if (hours_value * 60 + minutes_value > 24 * 60)
        bad_epoch(text, "the time must be 00:00 to 24:00");

    epoch.year = (negative ? "-" : "") + without_leading_zeros(year);
    epoch.month = without_leading_zeros(month);
    epoch.day = without_leading_zeros(day);
    epoch.time = hours + ":" + minutes;
    epoch.year_value = (negative ? -1.0 : 1.0) * std::stod(year);
    epoch.month_value = month_value;
    epoch.day_value = day_value;
    epoch.hours_value = hours_value;
    epoch.minutes_value = minutes_value;
    return epoch;
}

}  // namespace ulm::cli
