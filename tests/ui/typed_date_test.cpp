#include "languages.h"
#include "typed_date.h"

#include <QDate>

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(TypedDate, ReadsTheLanguagesShortFormIsoAndTheShownFormAndOnlyRealDates) {
    struct Case {
        const char* language;
        QString text;
        std::optional<CalendarDate> date;
    };
    const Case cases[] = {
        {"en", "11/2/26", CalendarDate{2026, 11, 2}},
        {"en", "11/02/2026", CalendarDate{2026, 11, 2}},
        {"de", "02.11.2026", CalendarDate{2026, 11, 2}},
        {"de", "2.11.26", CalendarDate{2026, 11, 2}},
        {"fr", "02/11/2026", CalendarDate{2026, 11, 2}},
        {"ja", "2026/11/02", CalendarDate{2026, 11, 2}},
        {"ko", "26. 11. 2.", CalendarDate{2026, 11, 2}},
        {"zh", "2026年11月2日", CalendarDate{2026, 11, 2}},
        // Arabic-Indic digits with the right-to-left marks of the language's form.
        {"ar", QString::fromUtf8("\u0662\u200f/\u0661\u0661\u200f/\u0662\u0660\u0662\u0666"), CalendarDate{2026, 11, 2}},
        {"de", "2026-11-02", CalendarDate{2026, 11, 2}},
        {"en", " 2026-11-02 ", CalendarDate{2026, 11, 2}},
        {"fr", "Nov 02, 2026", CalendarDate{2026, 11, 2}},
        {"en", "2024-02-29", CalendarDate{2024, 2, 29}},
        {"en", "2026-02-29", std::nullopt},
        {"en", "2026-02-31", std::nullopt},  // read by the report as 3 March, never typed as it
        {"de", "31.11.2026", std::nullopt},
        {"en", "13/2/26", std::nullopt},
        {"en", "11/2/026", std::nullopt},
        {"en", "11/2", std::nullopt},
        {"en", "11/2/26/1", std::nullopt},
        {"en", "11 Feb 26", std::nullopt},
        {"en", "-", std::nullopt},
        {"en", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readTypedDate(c.text, QLocale(QString::fromLatin1(c.language))), c.date)
            << c.language << " " << c.text.toStdString();
    }
}

// Whatever a language shows as its short date, the field reads back: the message for a text that
// is not a date gives it as the example.
TEST(TypedDate, EveryLanguagesShortFormReadsBack) {
    for (const LanguageOption& language : languageOptions()) {
        const QLocale locale(language.code);
        for (const QDate day : {QDate(2026, 11, 2), QDate(2031, 1, 30)}) {
            const QString shown = locale.toString(day, QLocale::ShortFormat);
            EXPECT_EQ(readTypedDate(shown, locale), (CalendarDate{day.year(), day.month(), day.day()}))
                << language.code.toStdString() << " " << shown.toStdString();
        }
    }
}

}  // namespace
}  // namespace cw
