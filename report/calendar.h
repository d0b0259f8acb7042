// Calendar dates: leap years, month lengths, the YYYY-MM-DD text the report holds, the form
// shown to people, and today's date. The parser, the money code and the history all count days
// with these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw {

// A calendar date; a day past the end of its month has already been carried into the next.
struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;

    bool operator==(const CalendarDate&) const = default;
};

bool isLeapYear(int year);
// 28 to 31; month 1 to 12.
int daysInMonth(int year, int month);

// Whether the date exists in the proleptic Gregorian calendar: month 1 to 12, day 1 to the
// month's length.
bool isCalendarDate(int year, int month, int day);

// Month 1 to 12 and day 1 to 31, a day past the end of its month rolled into the next one
// (2026-02-31 is 3 March 2026); none for other numbers.
std::optional<CalendarDate> rolledDate(int year, int month, int day);

// YYYY-MM-DD read with rolledDate; none for any other text.
std::optional<CalendarDate> parseIsoDate(std::string_view text);
std::string isoDate(const CalendarDate& date);
// "Nov 02, 2026", or "-" for a text that is not a date.
std::string displayDate(std::string_view text);
// The shown form read back, so a person can change a digit of what the editor shows: the month's
// abbreviation in any case, the day in one or two digits, an optional comma, the year in four
// digits. Only a date that exists; none for any other text.
std::optional<CalendarDate> parseDisplayDate(std::string_view text);
// The current local date as YYYY-MM-DD.
std::string today();

}  // namespace cw
