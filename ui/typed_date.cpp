#include "typed_date.h"

#include <array>
#include <vector>

namespace cw {
namespace {

enum class Part { Day, Month, Year };

// The order of day, month and year in the language's short date format; quoted literal text in
// the format is skipped.
std::array<Part, 3> partOrder(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<Part, 3> order{};
    std::size_t found = 0;
    bool quoted = false;
    bool seen[3] = {false, false, false};
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || found == order.size()) continue;
        const int part = c == QLatin1Char('d') ? 0 : c == QLatin1Char('M') ? 1 : c == QLatin1Char('y') ? 2 : -1;
        if (part < 0 || seen[part]) continue;
        seen[part] = true;
        order[found++] = Part(part);
    }
    if (found != order.size()) return {Part::Year, Part::Month, Part::Day};
    return order;
}

// The markers of year, month and day that Chinese, Japanese and Korean dates write after the
// numbers; they separate like punctuation.
bool isDateMarker(QChar c) {
    return c == QChar(0x5E74) || c == QChar(0x6708) || c == QChar(0x65E5) ||  // 年 月 日
           c == QChar(0xB144) || c == QChar(0xC6D4) || c == QChar(0xC77C);    // 년 월 일
}

struct DigitRun {
    int value = 0;
    int length = 0;
};

// The runs of digits of any script, or none when the text holds a letter.
std::optional<std::vector<DigitRun>> digitRuns(const QString& text) {
    std::vector<DigitRun> runs;
    bool inRun = false;
    for (const QChar c : text) {
        if (c.isDigit() && c.digitValue() >= 0) {
            if (!inRun) runs.push_back({});
            inRun = true;
            auto& run = runs.back();
            if (run.length < 5) run.value = run.value * 10 + c.digitValue();
            ++run.length;
            continue;
        }
        if (c.isLetter() && !isDateMarker(c)) return std::nullopt;
        inRun = false;
    }
    return runs;
}

}  // namespace

std::optional<CalendarDate> readTypedDate(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (auto shown = parseDisplayDate(trimmed.toStdString())) return shown;

    const auto runs = digitRuns(trimmed);
    if (!runs || runs->size() != 3) return std::nullopt;
    // No language writes a four-digit day first: such a text is year, month, day (YYYY-MM-DD).
    const auto order = runs->front().length == 4 ? std::array{Part::Year, Part::Month, Part::Day} : partOrder(locale);
    CalendarDate date;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const DigitRun& run = (*runs)[i];
        switch (order[i]) {
        case Part::Day:
            if (run.length > 2) return std::nullopt;
            date.day = run.value;
            break;
        case Part::Month:
            if (run.length > 2) return std::nullopt;
            date.month = run.value;
            break;
        case Part::Year:
            if (run.length == 2) date.year = 2000 + run.value;
            else if (run.length == 4) date.year = run.value;
            else return std::nullopt;
            break;
        }
    }
    if (!isCalendarDate(date.year, date.month, date.day)) return std::nullopt;
    return date;
}

}  // namespace cw
