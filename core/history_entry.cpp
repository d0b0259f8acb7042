/*
 * Converts between system time and this machine's wall-clock time, and writes and reads the ISO
 * 8601 text of saved times. parseDateTime moves one cursor through the text with the digits and
 * skip helpers, which advance it only on a match. Any zone in the text goes through
 * localFromSystem, so every result is in local time.
 */
#include "history_entry.h"

#include <cstdio>
#include <ctime>

#include "calendar.h"

namespace cw {
namespace {

using namespace std::chrono;

// localtime_r works in whole seconds, so the fraction is split off first and added back after the
// fields are rebuilt as a local day plus clock time.
LocalDateTime localFromSystem(sys_time<microseconds> time) {
    const auto secondsPart = floor<seconds>(time);
    const std::time_t t = system_clock::to_time_t(secondsPart);
    std::tm fields{};
    localtime_r(&t, &fields);
    const local_days day{year{fields.tm_year + 1900} / (fields.tm_mon + 1) / fields.tm_mday};
    return day + hours{fields.tm_hour} + minutes{fields.tm_min} + seconds{fields.tm_sec} +
           (time - secondsPart);
}

// Reads exactly `count` digits at `at`; none when they are not all digits.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    // Checks the length before reading, so it never reads past the end; the cursor moves only when
    // all count characters are digits.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool skip(std::string_view text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

}  // namespace

LocalDateTime localNow() {
    return localFromSystem(time_point_cast<microseconds>(system_clock::now()));
}

std::int64_t nowMicros() {
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string formatSavedAt(LocalDateTime time) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    // Milliseconds are always written; the last three microsecond digits are added only when not
    // zero, so 123456 µs gives .123456 while 123000 µs gives just .123.
    const auto micros = clock.subseconds().count();
    char text[40];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d.%03d", int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(micros / 1000));
    std::string result =
        isoDate({int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))}) + text;
    if (micros % 1000 != 0) {
        std::snprintf(text, sizeof text, "%03d", int(micros % 1000));
        result += text;
    }
    return result;
}

std::optional<LocalDateTime> parseDateTime(std::string_view text) {
    std::size_t at = 0;
    const auto y = digits(text, at, 4);
    // A dash after the year selects the extended form, and then the dash after the month is
    // required; without it the basic form 20261105 is read.
    const bool extended = skip(text, at, '-');
    const auto mo = digits(text, at, 2);
    if (extended && !skip(text, at, '-')) return std::nullopt;
    const auto d = digits(text, at, 2);
    if (!y || !mo || !d) return std::nullopt;
    const std::optional<CalendarDate> date = rolledDate(*y, *mo, *d);
    if (!date) return std::nullopt;
    auto time = LocalDateTime{local_days{year{date->year} / date->month / date->day}};
    if (at == text.size()) return time;

    if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
    ++at;
    const auto h = digits(text, at, 2);
    if (!h || *h > 24) return std::nullopt;
    time += hours{*h};
    // Minutes and seconds are each optional, with or without a colon before them, so 14, 1403,
    // 14:03 and 14:03:27 are all read.
    if (at < text.size() && (text[at] == ':' || (text[at] >= '0' && text[at] <= '9'))) {
        skip(text, at, ':');
        const auto mi = digits(text, at, 2);
        if (!mi || *mi > 59) return std::nullopt;
        time += minutes{*mi};
        if (at < text.size() && (text[at] == ':' || (text[at] >= '0' && text[at] <= '9'))) {
            skip(text, at, ':');
            const auto s = digits(text, at, 2);
            if (!s || *s > 59) return std::nullopt;
            time += seconds{*s};
            if (skip(text, at, '.') || skip(text, at, ',')) {
                const auto start = at;
                long long micros = 0;
                // Only the first six fraction digits count and fewer are padded: .5 becomes 500000
                // µs and .1234567 becomes 123456 µs.
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
                    if (at - start < 6) micros = micros * 10 + (text[at] - '0');
                if (at == start) return std::nullopt;
                for (auto n = at - start; n < 6; ++n) micros *= 10;
                time += microseconds{micros};
            }
        }
    }
    if (at == text.size()) return time;

    // A zone: the time is given in UTC or at an offset from it; make it this machine's time.
    skip(text, at, ' ');
    minutes offset{0};
    if (skip(text, at, 'Z') || skip(text, at, 'z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at++] == '-' ? -1 : 1;
        const auto oh = digits(text, at, 2);
        if (!oh) return std::nullopt;
        skip(text, at, ':');
        std::optional<int> om = 0;
        // At the end of the text the minutes default to zero, so +02 is read as two hours.
        if (at < text.size()) om = digits(text, at, 2);
        if (!om || *om > 59) return std::nullopt;
        offset = minutes{sign * (*oh * 60 + *om)};
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    // The wall time is taken as UTC and the offset removed, so 12:00+02:00 becomes 10:00 UTC,
    // which is then converted to this machine's zone.
    return localFromSystem(sys_time<microseconds>{time.time_since_epoch()} - offset);
}

}  // namespace cw
