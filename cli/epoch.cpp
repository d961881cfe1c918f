// Epochs and years on the command line: one parser and one set of rules for every command. An
// epoch is 'Y-M-D HH:MM', the four answers of the clock's epoch dialog, and its time follows the
// dialog's reading (hours plus minutes / 60, up to 24 hours).
#include <cctype>
#include <cfloat>
#include <cmath>
#include <string>

#include "cli/commands.h"

namespace ulm::cli {

const EpochYears kListYears{-20000, 20000, "-20000 to 20000"};
// The year field of the dialog holds a single: any whole number below FLT_MAX in size.
const EpochYears kDialogYears{-static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX),
                              "a whole number below 3.4e38 in size, as the clock's dialog takes "
                              "it"};

namespace {

// Reads one run of digits at `pos`; false if there is none.
bool take_digits(const std::string& text, std::size_t& pos, std::string& out) {
    const std::size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start) return false;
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
    throw UsageError{"bad epoch " + quoted_text(text) + ": " + why};
}

constexpr const char* kShape = "expected Y-M-D HH:MM, for example 2027-02-06 09:00";

}  // namespace

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string quoted_text(const std::string& text) {
    return "'" + escaped(text) + "'";
}

void refuse_empty(const CLI::Option* option, const std::string& value) {
    if (option->count() > 0 && value.empty()) {
        throw UsageError{option->get_name() + " needs a value; an empty one means nothing"};
    }
}

EpochText parse_epoch(const std::string& text, const EpochYears& years) {
    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++pos;
    std::string year, month, day, hours, minutes;
    if (!take_digits(text, pos, year) || pos >= text.size() || text[pos++] != '-' ||
        !take_digits(text, pos, month) || pos >= text.size() || text[pos++] != '-' ||
        !take_digits(text, pos, day)) {
        bad_epoch(text, kShape);
    }
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') bad_epoch(text, kShape);
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
        // The dialog takes the hours before the colon and exactly two digits of minutes after.
        if (!take_digits(text, pos, hours) || hours.size() > 2 || pos >= text.size() ||
            text[pos++] != ':' || !take_digits(text, pos, minutes) || minutes.size() != 2 ||
            pos != text.size()) {
            bad_epoch(text, "the time must be HH:MM or H:MM");
        }
    } else {
        // No time: the dialog's default, 13:00 Greenwich time.
        hours = "13";
        minutes = "00";
    }
    // Years are checked on their digits first, so that no count of digits can overflow.
    const std::string year_digits = without_leading_zeros(year);
    const double year_value = (negative ? -1.0 : 1.0) * std::stod(year_digits);
    if (year_digits.size() > 40 || !(year_value >= years.first && year_value <= years.last)) {
        bad_epoch(text, "the year must be " + years.described);
    }
    if (month.size() > 2 || day.size() > 2) {
        bad_epoch(text, month.size() > 2 ? "the month must be 1 to 12" : "the day must be 1 to 31");
    }
    const int month_value = std::stoi(month);
    const int day_value = std::stoi(day);
    // As the dialog reads a time: hours + minutes / 60, at most 24 hours (23:60 is 24:00).
    const int minute_of_day = std::stoi(hours) * 60 + std::stoi(minutes);
    if (month_value < 1 || month_value > 12) bad_epoch(text, "the month must be 1 to 12");
    if (day_value < 1 || day_value > 31) bad_epoch(text, "the day must be 1 to 31");
    if (minute_of_day > 24 * 60) {
        bad_epoch(text,
                  "the time must be 00:00 to 24:00 (minutes past 59 count on: 12:75 is 13:15)");
    }

    EpochText epoch;
    epoch.year = (negative ? "-" : "") + year_digits;
    epoch.month = without_leading_zeros(month);
    epoch.day = without_leading_zeros(day);
    epoch.time = hours + ":" + minutes;
    epoch.year_value = year_value;
    epoch.month_value = month_value;
    epoch.day_value = day_value;
    epoch.minute_of_day = minute_of_day;
    return epoch;
}

std::int64_t parse_year(const std::string& option, const std::string& text, std::int64_t first,
                        std::int64_t last) {
    std::size_t pos = !text.empty() && text[0] == '-' ? 1 : 0;
    std::string digits;
    const bool whole = take_digits(text, pos, digits) && pos == text.size();
    const std::string range = std::to_string(first) + " to " + std::to_string(last);
    if (!whole) {
        throw UsageError{"bad year " + quoted_text(text) + " for " + option +
                         ": expected a whole year, " + range};
    }
    digits = without_leading_zeros(digits);
    // Past six digits no year is in range: the value is not even formed.
    const std::int64_t value =
        digits.size() > 6 ? last + 1 : (text[0] == '-' ? -1 : 1) * std::stoll(digits);
    if (value < first || value > last) {
        throw UsageError{"bad year " + quoted_text(text) + " for " + option +
                         ": the year must be " + range};
    }
    return value;
}

// Howard Hinnant's days-from-civil, shifted so that 1 January of year 0 is day 0.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe + 60;  // 1 March of year 0 is day 60
}

CivilDate civil_from_days(std::int64_t days) {
    const std::int64_t z = days - 60;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t calendar_minutes(std::int64_t year, int month, int day, int minute_of_day) {
    // A day past the end of a short month counts on from the first of the month.
    return (days_from_civil(year, month, 1) + day - 1) * 1440 + minute_of_day;
}

std::int64_t epoch_minutes(const EpochText& epoch) {
    return calendar_minutes(static_cast<std::int64_t>(epoch.year_value), epoch.month_value,
                            epoch.day_value, epoch.minute_of_day);
}

}  // namespace ulm::cli
