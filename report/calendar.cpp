/*
 * Converts between calendar dates and their two text forms, YYYY-MM-DD and the shown "Nov 02,
 * 2026", using Gregorian month lengths. Reading ISO text goes through rolledDate, so a day past
 * its month's end is carried into the next month, while reading the shown form accepts only dates
 * that exist. displayDate chains parseIsoDate with the abbreviation table, and today formats the
 * local clock through isoDate.
 */
#include "calendar.h"

#include <array>
#include <cctype>
#include <ctime>

namespace cw {
namespace {

constexpr std::array<std::string_view, 12> MonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::array<int, 12> DaysInMonths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at text[i], or -1.
int twoDigits(std::string_view text, std::size_t i) {
    // Reads text[i + 1] without a bounds check, so callers must hold at least i + 2 characters;
    // parseIsoDate has already checked the length is 10.
    if (!isDigit(text[i]) || !isDigit(text[i + 1])) return -1;
    return (text[i] - '0') * 10 + (text[i + 1] - '0');
}

std::string padded(int value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    return month == 2 && isLeapYear(year) ? 29 : DaysInMonths[month - 1];
}

bool isCalendarDate(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::optional<CalendarDate> rolledDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    CalendarDate date{year, month, day};
    // Never past December's 31, so the year stays.
    if (const int length = daysInMonth(year, month); day > length) {
        // Each month has at least 28 days, so a day of at most 31 overruns it by three at most and
        // one carry is enough: 2026-02-31 gives 31 - 28 = 3 in month 3.
        date.day -= length;
        ++date.month;
    }
    return date;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
    // Only the layout and the year's digits are checked here; a non-digit in the month or day
    // makes twoDigits return -1, which rolledDate's range check turns into none, as it does for
    // 2026-13-01.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int century = twoDigits(text, 0), yearInCentury = twoDigits(text, 2);
    if (century < 0 || yearInCentury < 0) return std::nullopt;
    return rolledDate(century * 100 + yearInCentury, twoDigits(text, 5), twoDigits(text, 8));
}

std::string isoDate(const CalendarDate& date) {
    return padded(date.year, 4) + "-" + padded(date.month, 2) + "-" + padded(date.day, 2);
}

std::string displayDate(std::string_view text) {
    const std::optional<CalendarDate> date = parseIsoDate(text);
    if (!date) return "-";
    // The ISO text is rolled first, so "2026-02-31" shows as "Mar 03, 2026".
    return std::string(MonthAbbreviations[date->month - 1]) + " " + padded(date->day, 2) + ", " +
           std::to_string(date->year);
}

std::optional<CalendarDate> parseDisplayDate(std::string_view text) {
    std::size_t i = 0;
    const auto spaces = [&] {
        std::size_t from = i;
        while (i < text.size() && text[i] == ' ') ++i;
        return i - from;
    };
    const auto number = [&](std::size_t least, std::size_t most) {
        std::size_t from = i;
        int value = 0;
        while (i < text.size() && isDigit(text[i]) && i - from < most) value = value * 10 + (text[i++] - '0');
        // A run longer than most stops the loop with a digit still next, so the result is -1:
        // "123" is no day and a five-digit year is no year. A -1 does not stop the parse; the
        // final check rejects it.
        return i - from >= least && (i == text.size() || !isDigit(text[i])) ? value : -1;
    };
    spaces();
    // Three characters must remain for the abbreviation, so text[i + k] below stays in bounds.
    if (text.size() < i + 3) return std::nullopt;
    int month = 0;
    for (std::size_t m = 0; m < MonthAbbreviations.size() && month == 0; ++m) {
        const std::string_view name = MonthAbbreviations[m];
        bool same = true;
        for (std::size_t k = 0; k < 3; ++k) same = same && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                                               std::tolower(static_cast<unsigned char>(name[k]));
        if (same) month = int(m) + 1;
    }
    if (month == 0) return std::nullopt;
    i += 3;
    // A space must follow the abbreviation, so "November 2, 2026" is refused once "Nov" is
    // followed by the 'e'.
    if (spaces() == 0) return std::nullopt;
    const int day = number(1, 2);
    const bool comma = i < text.size() && text[i] == ',';
    if (comma) ++i;
    // Day and year may be split by a comma, spaces or both: "Nov 2 2026", "Nov 2,2026" and "Nov
    // 02, 2026" are all read.
    if (spaces() == 0 && !comma) return std::nullopt;
    const int year = number(4, 4);
    spaces();
    // Unlike parseIsoDate, nothing is rolled here: "Feb 30, 2026" gives none.
    if (day < 0 || year < 0 || i != text.size() || !isCalendarDate(year, month, day)) return std::nullopt;
    return CalendarDate{year, month, day};
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; localtime_r is the POSIX form
    // that fills the caller's struct.
    return isoDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

}  // namespace cw
