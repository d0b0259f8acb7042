#include "calendar.h"

#include <array>
#include <ctime>

namespace cw {
namespace {

constexpr std::array<std::string_view, 12> MonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::array<int, 12> DaysInMonths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at text[i], or -1.
int twoDigits(std::string_view text, std::size_t i) {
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
        date.day -= length;
        ++date.month;
    }
    return date;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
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
    return std::string(MonthAbbreviations[date->month - 1]) + " " + padded(date->day, 2) + ", " +
           std::to_string(date->year);
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return isoDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

}  // namespace cw
